#include "shell/TTheIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

namespace lk {
namespace {

// INI files here are small (language index and the like); anything larger is refused.
constexpr size_t kMaxIniFileBytes = 4u * 1024 * 1024;

constexpr std::string_view kBlanks = " \t";
constexpr const char* kMarker = "INIERROR";

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Like the Windows profile reader: a value wrapped in a matching pair of quotes
// loses them.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

}  // namespace

struct TTheIniFile::Content {
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections;

  // The first section of that name; later ones of the same name are not seen.
  const Section* Find(std::string_view name) const {
    for (const Section& s : sections) {
      if (ansi::SameText(s.name, name)) return &s;
    }
    return nullptr;
  }

  static Content Parse(std::string_view text) {
    Content c;
    Section* current = nullptr;
    for (const std::string& raw : SplitTextLines(text)) {
      const std::string_view line = Trim(raw);
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        const size_t close = line.find(']');
        if (close == std::string_view::npos) continue;
        c.sections.push_back(Section{std::string(Trim(line.substr(1, close - 1))), {}});
        current = &c.sections.back();
        continue;
      }
      const size_t eq = line.find('=');
      if (current == nullptr || eq == std::string_view::npos) continue;
      const std::string_view key = Trim(line.substr(0, eq));
      if (key.empty()) continue;
      current->entries.push_back(
          Entry{std::string(key), std::string(Unquote(Trim(line.substr(eq + 1))))});
    }
    return c;
  }
};

TTheIniFile::TTheIniFile() = default;
TTheIniFile::~TTheIniFile() = default;

void TTheIniFile::SetIniFileName(const std::string& name) {
  if (open_) SetOpen(false);
  ini_file_name_ = name;
}

void TTheIniFile::SetDefFilePath(const std::string& path) {
  def_file_path_ = path;
  if (!def_file_path_.empty() && def_file_path_.back() != '/') def_file_path_ += '/';
}

std::string TTheIniFile::FullName() const {
  switch (IniLocation) {
    case loUser:
      return ini_file_name_;
    case loDefUser:
      return def_file_path_ + ini_file_name_;
    case loWinDir:  // no Windows folder here: the program's folder stands in
    case loProgDir:
      break;
  }
  return ansi::FromPath(paths::AppDir()) + ini_file_name_;
}

void TTheIniFile::SetOpen(bool open) {
  content_.reset();
  open_ = false;
  if (!open) return;

  error_code_ = 0;
  const std::string full = FullName();
  const std::filesystem::path path = ansi::ToPath(full);
  // Files are read only, so their write permission is left as it is (the program's
  // folder may well be read-only and owned by the system).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error_code_ = 2;
    // A missing file still counts as open when it could be created there; the test
    // file is removed at once, and only a file made by this test is removed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      error_code_ = errno;
      return;
    }
    ::close(fd);
    ::unlink(path.c_str());
    content_ = std::make_unique<Content>();
    open_ = true;
    return;
  }

  std::string text;
  if (!ReadFileBounded(full, kMaxIniFileBytes, text)) {
    error_code_ = -1;
    return;
  }
  content_ = std::make_unique<Content>(Content::Parse(text));
  open_ = true;
}

std::string TTheIniFile::ReadString(const std::string& key, const std::string& def) {
  error_code_ = 0;
  if (Section.empty() || ini_file_name_.empty() || !open_ || !content_) {
    error_code_ = -1;
    return def;
  }
  if (key.empty()) return {};
  // A missing key answers the marker; so does a key whose text is the marker itself.
  std::string value = kMarker;
  if (const Content::Section* s = content_->Find(Section)) {
    for (const Content::Entry& e : s->entries) {
      if (ansi::SameText(e.key, key)) {
        value = e.value;
        break;
      }
    }
  }
  if (value == kMarker) {
    error_code_ = -1;
    return def;
  }
  return value;
}

void TTheIniFile::ReadSection(std::vector<std::string>& list) {
  error_code_ = 0;
  if (Section.empty() || ini_file_name_.empty() || !open_ || !content_) {
    error_code_ = -1;
    return;
  }
  list.clear();
  if (const Content::Section* s = content_->Find(Section)) {
    for (const Content::Entry& e : s->entries) list.push_back(e.key);
  }
  if (list.empty()) error_code_ = -1;
}

}  // namespace lk
