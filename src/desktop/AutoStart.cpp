/*
 * Manages the desktop-session autostart entry. AutoStartCommand builds the escaped Exec value,
 * ReadEntry parses the main group of an existing entry, and IsAutoStartEnabled compares the two
 * ignoring case. SetAutoStart writes a fresh entry when switched on. When switched off it deletes
 * the file only if IsAutoStartEnabled reports it as this program's active entry. Failed writes and
 * removals are shown in a message box.
 */
#include "desktop/AutoStart.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/TextUtils.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "platform/Ansi.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

namespace lk {
namespace fs = std::filesystem;

namespace {

constexpr const char* kEntryName = "LinkKeeper.desktop";
constexpr const char* kErrorCaption = "LinkKeeper - AutoStart";
// An entry is a handful of lines; a bigger file is not ours and is not read.
constexpr size_t kMaxEntrySize = 64 * 1024;

// Characters after which the Desktop Entry rules want an argument quoted.
bool IsReserved(char c) {
  return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

// Case-blind comparison of two UTF-8 commands: through Windows-1252 folding (umlauts
// included) when both texts fit the code page, else ASCII letters only.
bool SameCommand(const std::string& a, const std::string& b) {
  // The round trip back to UTF-8 shows whether a text fits Windows-1252; only then is SameText
  // used, so "Ä" matches "ä", while text with other characters falls back to ASCII folding.
  const std::string a1252 = ansi::FromUtf8(a);
  const std::string b1252 = ansi::FromUtf8(b);
  if (ansi::ToUtf8(a1252) == a && ansi::ToUtf8(b1252) == b) return ansi::SameText(a1252, b1252);
  // The ASCII fallback needs equal byte lengths, and non-ASCII bytes must match exactly.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct EntryFields {
  // Set only when the file could be read within the size bound.
  bool found = false;  // the file was read
  std::optional<std::string> exec;
  bool hidden = false;
  bool gnome_disabled = false;
};

EntryFields ReadEntry(const fs::path& file) {
  EntryFields fields;
  std::string text;
  // When reading fails every field keeps its default, so IsAutoStartEnabled reports off.
  if (!ReadFileBounded(file, kMaxEntrySize, text)) return fields;
  fields.found = true;

  bool in_main_group = false;
  for (const std::string& raw : SplitTextLines(text)) {
    const std::string_view line = TrimText(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any group header switches the state, so keys in later groups such as [Desktop Action ...]
      // are ignored.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = TrimText(line.substr(0, eq));
    const std::string_view value = TrimText(line.substr(eq + 1));
    if (key == "Exec") {
      // The first Exec line wins; later duplicates are ignored.
      if (!fields.exec) fields.exec = std::string(value);
    } else if (key == "Hidden") {
      // Only the exact value "true" hides the entry, and a later Hidden line overrides an earlier
      // one.
      fields.hidden = value == "true";
    } else if (key == "X-GNOME-Autostart-enabled") {
      fields.gnome_disabled = value == "false";
    }
  }
  return fields;
}

}  // namespace

fs::path AutoStartFile() { return paths::ConfigHome() / "autostart" / kEntryName; }

std::string AutoStartCommand(const std::optional<fs::path>& program) {
  const fs::path exe = program ? *program : paths::ExecutablePath();
  // An unknown program path gives an empty command, which both callers treat as failure.
  if (exe.empty()) return {};
  std::error_code ec;
  const fs::path absolute = fs::absolute(exe, ec);
  if (ec) return {};
  const std::string path = absolute.string();

  bool quote = false;
  for (char c : path) {
    // One control character makes the whole path unusable as a command.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    if (IsReserved(c)) quote = true;
  }
  // First the Exec rules (quoting, "%" doubled), then the string-value rule that a
  // backslash is written twice.
  std::string exec;
  if (quote) exec += '"';
  for (char c : path) {
    // Inside quotes the four characters get a backslash, and "%" is doubled in any case. The
    // backslashes are then doubled for the string value, e.g. /a b$ becomes "/a b\$" and then "/a
    // b\\$".
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
    if (c == '%') exec += '%';
    exec += c;
  }
  if (quote) exec += '"';
  std::string value;
  for (char c : exec) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool IsAutoStartEnabled(const std::optional<fs::path>& program) {
  const std::string command = AutoStartCommand(program);
  // Without a command nothing can match, so autostart reports off.
  if (command.empty()) return false;
  const EntryFields fields = ReadEntry(AutoStartFile());
  if (!fields.found || !fields.exec || fields.hidden || fields.gnome_disabled) return false;
  return SameCommand(*fields.exec, command);
}

bool SetAutoStart(bool on, const std::optional<fs::path>& program) {
  const fs::path file = AutoStartFile();
  if (on) {
    const std::string command = AutoStartCommand(program);
    if (command.empty()) return false;
    std::error_code ec;
    // The error code of create_directories is not checked; the is_directory test alone decides,
    // returning false without a message.
    fs::create_directories(file.parent_path(), ec);
    if (!fs::is_directory(file.parent_path(), ec)) return false;
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=LinkKeeper\n"
        "Exec=" +
        command +
        "\n"
        "X-GNOME-Autostart-enabled=true\n";
    // Zero means success; any other value is the error number shown in the message.
    const int error = WriteFileAtomic(file, entry);
    if (error != 0) {
      MsgBox(Messages().rsCantWriteToRegistry + " " + std::to_string(error), kErrorCaption,
             TMsgKind::mkError, mbOK);
      return false;
    }
    return true;
  }
  // An entry that is absent, switched off or of another copy is left in place and counts as done.
  if (!IsAutoStartEnabled(program)) return true;
  // ENOENT counts as success: the file is gone either way.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    const int error = errno;
    MsgBox(Messages().rsCantDeleteValueFromRegistry + " " + std::to_string(error), kErrorCaption,
           TMsgKind::mkError, mbOK);
    return false;
  }
  return true;
}

}  // namespace lk
