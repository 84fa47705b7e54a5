/*
 * Turns stored placement values into a window rectangle and state, and back. RestorePosition reads
 * one store (stream, INI file or registry) into a TRepStoredPosition and hands it to Place, which
 * picks the monitor, keeps the rectangle on screen and sets Monitor. SavePosition asks ToStore
 * what to keep and writes it to the INI file or the registry. The INI store is a list of lines
 * that is loaded, edited key by key and written back whole, so other sections and keys survive.
 * Values that are missing keep their TRepStoredPosition defaults, which Place reads as a first
 * start.
 */
#include "desktop/TRePosApp.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>
#include <system_error>

#include "platform/Ansi.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "shell/TTheRegIniFile.h"

namespace lk {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultRegistryPath = "\\Software\\My Application";
constexpr const char* kMonitorName = "Monitor";
// A placement file is a few lines; a bigger one is read only this far.
constexpr std::streamsize kMaxIniSize = 1024 * 1024;

// The primary monitor in the classic two-monitor model: monitor 0 when it is primary
// (or alone), else monitor 1.
size_t PrimaryIndex(const std::vector<TRepMonitor>& monitors) {
  // With two or more monitors only the first two are looked at: when monitor 0 is not primary,
  // index 1 is taken, even if the primary one is listed third.
  if (monitors.size() < 2) return 0;
  return monitors[0].Primary ? 0 : 1;
}

// Widened to 64 bits so that Left + Width cannot overflow. Example: a 100x100 window at (50,50)
// against a 100x100 monitor at (0,0) gives 50 * 50 = 2500.
int64_t Overlap(const TRepRect& a, const TRepRect& b) {
  const int64_t w = std::min<int64_t>(int64_t{a.Left} + a.Width, int64_t{b.Left} + b.Width) -
                    std::max<int64_t>(a.Left, b.Left);
  const int64_t h = std::min<int64_t>(int64_t{a.Top} + a.Height, int64_t{b.Top} + b.Height) -
                    std::max<int64_t>(a.Top, b.Top);
  return (w > 0 && h > 0) ? w * h : 0;
}

// The monitor the window mostly lies on; the primary one when it lies on none.
size_t MonitorOf(const TRepRect& window, const std::vector<TRepMonitor>& monitors) {
  size_t best = PrimaryIndex(monitors);
  int64_t best_area = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const int64_t area = Overlap(window, monitors[i].Bounds);
    // Strictly greater, so on a tie the earlier monitor stays chosen. With no overlap anywhere,
    // the primary index from above is kept.
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  return best;
}

void Centre(TRepRect& window, const TRepRect& monitor) {
  // Integer halving: a 1920-wide monitor at Left 0 and an 800-wide window give Left 560. A window
  // wider than the monitor gets a start left of the monitor's edge.
  window.Left = monitor.Left + (monitor.Width - window.Width) / 2;
  window.Top = monitor.Top + (monitor.Height - window.Height) / 2;
}

// Pulls an edge back so that the extent ends at the limit, but not before the floor.
int32_t PullBack(int32_t start, int32_t extent, int32_t limit, int32_t floor) {
  // Example: start 1800, extent 300, limit 1920 gives 2100 > 1920, so the start becomes 1620. With
  // extent 2500 and floor 0 it stops at 0, and the far edge stays beyond the limit.
  if (int64_t{start} + extent <= limit) return start;
  return static_cast<int32_t>(std::max<int64_t>(floor, int64_t{limit} - extent));
}

// A whole signed decimal number.
bool ParseInt32(std::string_view text, int32_t& out) {
  // from_chars accepts no leading '+', so one is stripped here: "+12" reads as 12, while "12x" or
  // an out-of-range number fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string TrimBlanks(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// A small INI file kept as its lines, so that writing a section leaves the rest alone.
struct IniLines {
  std::vector<std::string> lines;

  static IniLines Load(const fs::path& file) {
    IniLines ini;
    std::ifstream in(file, std::ios::binary);
    if (!in) return ini;
    // At most kMaxIniSize bytes are read in one go, and gcount tells how many there were. Anything
    // after that is not seen.
    std::string text(static_cast<size_t>(kMaxIniSize), '\0');
    in.read(text.data(), kMaxIniSize);
    text.resize(static_cast<size_t>(in.gcount()));
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ini.lines.push_back(std::move(line));
      // A final newline ends the loop without adding an empty line, and both LF and CRLF line ends
      // load.
      pos = end + 1;
    }
    return ini;
  }

  static bool IsSection(const std::string& line, std::string* name) {
    const std::string t = TrimBlanks(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    // The name is trimmed inside the brackets, so "[ WindowPosition ]" names WindowPosition.
    if (name) *name = TrimBlanks(std::string_view(t).substr(1, t.size() - 2));
    return true;
  }

  // Index of the section header, or lines.size().
  size_t FindSection(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
      // The first matching header wins; a repeated section further down is never read or written.
      if (IsSection(lines[i], &name) && ansi::SameText(name, section)) return i;
    }
    return lines.size();
  }

  // Index of the key's line inside the section starting at header, or the end of the
  // section (the line after its last entry) with found false.
  size_t FindKey(size_t header, const std::string& key, bool& found) const {
    found = false;
    size_t end = header + 1;
    for (size_t i = header + 1; i < lines.size(); ++i) {
      if (IsSection(lines[i], nullptr)) break;
      const std::string t = TrimBlanks(lines[i]);
      // Blank lines do not move end, so a new key goes right after the section's last entry, not
      // after the blank lines before the next header.
      if (t.empty()) continue;
      end = i + 1;
      const size_t eq = t.find('=');
      if (eq != std::string::npos && ansi::SameText(TrimBlanks(t.substr(0, eq)), key)) {
        found = true;
        return i;
      }
    }
    return end;
  }

  std::optional<std::string> Read(const std::string& section, const std::string& key) const {
    const size_t header = FindSection(section);
    if (header == lines.size()) return std::nullopt;
    bool found = false;
    const size_t at = FindKey(header, key, found);
    if (!found) return std::nullopt;
    const std::string& line = lines[at];
    // The value is everything after the first '=', trimmed: "Top = 120 " reads as "120".
    return TrimBlanks(std::string_view(line).substr(line.find('=') + 1));
  }

  void Write(const std::string& section, const std::string& key, const std::string& value) {
    size_t header = FindSection(section);
    if (header == lines.size()) {
      // A new section gets a blank line before it unless the file is empty or already ends with a
      // blank line.
      if (!lines.empty() && !TrimBlanks(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      header = lines.size() - 1;
    }
    bool found = false;
    const size_t at = FindKey(header, key, found);
    if (found) {
      lines[at] = key + "=" + value;
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
    }
  }

  bool Save(const fs::path& file) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return WriteFileAtomic(file, text, 0644) == 0;
  }
};

int32_t IniInteger(const IniLines& ini, const std::string& section, const std::string& key,
                   int32_t def) {
  const std::optional<std::string> text = ini.Read(section, key);
  int32_t value = 0;
  // A missing key, a non-number and an out-of-range number all give def.
  if (!text || !ParseInt32(*text, value)) return def;
  return value;
}

int32_t ReadLE32(const std::array<unsigned char, 20>& bytes, size_t at) {
  // Byte at is the lowest: 01 00 00 00 reads as 1, FF FF FF FF as -1.
  const uint32_t v = uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) |
                     (uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 3]} << 24);
  return static_cast<int32_t>(v);
}

void WriteLE32(std::ostream& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.write(bytes, 4);
}

}  // namespace

TRePosApp::TRePosApp(Registry& registry) : registry_(registry) {}

std::string TRePosApp::DefaultIniFileName() {
  fs::path exe = paths::ExecutablePath();
  // Without an executable path the name falls back to a relative file, which is resolved against
  // the working directory.
  if (exe.empty()) exe = "LinkKeeper";
  return ansi::FromPath(exe.replace_extension(".ini"));
}

TRepWindow TRePosApp::RestorePosition(bool from_ini, bool from_stream, std::istream* stream,
                                      const TRepWindow& window,
                                      const std::vector<TRepMonitor>& monitors) {
  return Place(ReadStored(from_ini, from_stream, stream), window, monitors);
}

void TRePosApp::SavePosition(bool to_ini, const TRepWindow& window,
                             const std::vector<TRepMonitor>& monitors) {
  const std::optional<TRepStoredPosition> values = ToStore(window, monitors);
  if (!values) return;
  // For a maximized window the writers stop after ShowCmd, so the last normal rectangle stays
  // stored.
  const bool maximized = window.State == TWindowState::wsMaximized;
  if (to_ini) {
    WriteIni(*values, maximized);
  } else {
    WriteRegistry(*values, maximized);
  }
}

TRepStoredPosition TRePosApp::ReadStored(bool from_ini, bool from_stream, std::istream* stream) {
  // The stream flag without a stream falls through to the INI or registry choice.
  if (from_stream && stream != nullptr) return ReadStream(*stream);
  if (from_ini) return ReadIni();
  return ReadRegistry();
}

TRepWindow TRePosApp::Place(const TRepStoredPosition& stored, const TRepWindow& window,
                            const std::vector<TRepMonitor>& monitors) {
  TRepWindow result = window;
  if (monitors.empty()) {
    // Nothing to measure against: leave the window where the system put it.
    Monitor = rposPrimary;
    return result;
  }
  const size_t count = monitors.size();
  const size_t primary = PrimaryIndex(monitors);

  // First start, or values deleted: centred on the primary monitor in its current size.
  if (stored.Top == -1 || stored.Left == -1 || stored.Height == -1 || stored.Width == -1) {
    // A single value at -1 is enough to land here, so a real Left of -1 on a monitor left of the
    // primary one also centres the window.
    Centre(result.Bounds, monitors[primary].Bounds);
    Monitor = rposPrimary;
    return result;
  }

  int32_t monitor_value = stored.Monitor;
  size_t chosen = 0;
  // Only the values 0 and 1 pick a monitor; any other value leaves chosen at 0. A 1 means the
  // non-primary one of the first two: index 1 when monitor 0 is primary, else index 0.
  if (count >= 2) {
    if (monitor_value == 0) {
      chosen = primary;
    } else if (monitor_value == 1) {
      chosen = monitors[0].Primary ? 1 : 0;
    }
  } else if (monitor_value == 1) {
    // On a single monitor a stored 1 is dropped, so Monitor reports rposPrimary.
    monitor_value = 0;
  }
  const bool on_primary = chosen == primary;
  const TRepRect& area = monitors[chosen].Bounds;

  const bool normal = result.State == TWindowState::wsNormal;
  TRepRect& bounds = result.Bounds;
  // Only a normal window gets the stored rectangle. A maximized or minimized one keeps its given
  // bounds, and only its state is set below.
  if (normal) {
    // Off the left or top of the primary monitor means a stale value: keep the designed
    // place. On the other monitor negative values can be real (it may lie left of it).
    if (!on_primary || stored.Left >= 0) bounds.Left = stored.Left;
    if (!on_primary || stored.Top >= 0) bounds.Top = stored.Top;

    // Limits: the chosen monitor's right and bottom edge; nothing is pulled back
    // beyond the desktop's left and top.
    const int32_t right = area.Left + area.Width;
    const int32_t bottom = area.Top + area.Height;
    int32_t floor_x = monitors[0].Bounds.Left;
    int32_t floor_y = monitors[0].Bounds.Top;
    for (const TRepMonitor& m : monitors) {
      floor_x = std::min(floor_x, m.Bounds.Left);
      floor_y = std::min(floor_y, m.Bounds.Top);
    }
    // A sizeable window takes its stored size; any window is pulled back inside the
    // limits with the size it ends up with, so it stays on screen.
    const int32_t width = (result.Sizeable && stored.Width > 0) ? stored.Width : bounds.Width;
    const int32_t height = (result.Sizeable && stored.Height > 0) ? stored.Height : bounds.Height;
    // A fixed-size window, or one whose stored size is 0 or less, keeps the size it was given.
    // Only the right and bottom edges of the chosen monitor pull it back.
    bounds.Left = PullBack(bounds.Left, width, right, floor_x);
    bounds.Top = PullBack(bounds.Top, height, bottom, floor_y);
    bounds.Width = width;
    bounds.Height = height;

    // Still on no monitor at all (a layout that changed since): centre it.
    bool visible = false;
    // Example: a Left of -2000 stored for a monitor left of the primary one passes the code above
    // unchanged. If no monitor lies there any more, every overlap is 0 and the window is centred
    // on the chosen monitor.
    for (const TRepMonitor& m : monitors) visible = visible || Overlap(bounds, m.Bounds) > 0;
    if (!visible) Centre(bounds, area);
  }

  // The state comes only from ShowCmd: a stored 1 maximizes when AllowMaximized is set, and
  // anything else gives a normal window, even if the given window was maximized.
  result.State =
      (stored.ShowCmd == 1 && AllowMaximized) ? TWindowState::wsMaximized : TWindowState::wsNormal;
  Monitor = monitor_value == 1 ? rposSecondary : rposPrimary;
  return result;
}

std::optional<TRepStoredPosition> TRePosApp::ToStore(
    const TRepWindow& window, const std::vector<TRepMonitor>& monitors) const {
  // A minimized window stores nothing, so the values from the last normal save stay.
  if (window.State == TWindowState::wsMinimized) return std::nullopt;
  if (window.State == TWindowState::wsMaximized && !AllowMaximized) return std::nullopt;
  TRepStoredPosition values;
  if (window.State == TWindowState::wsMaximized) {
    values.ShowCmd = 1;
    // Only ShowCmd is set here; the other fields keep their -1 defaults, and the writers skip
    // them.
    return values;
  }
  values.ShowCmd = 0;
  values.Top = window.Bounds.Top;
  values.Left = window.Bounds.Left;
  values.Width = window.Bounds.Width;
  values.Height = window.Bounds.Height;
  // Stored as 1 when the window mostly lies on a monitor other than the primary one; with no
  // monitors it is 0.
  values.Monitor =
      (!monitors.empty() && MonitorOf(window.Bounds, monitors) != PrimaryIndex(monitors)) ? 1 : 0;
  return values;
}

TRepStoredPosition TRePosApp::ReadStream(std::istream& in) {
  TRepStoredPosition values;
  std::array<unsigned char, 20> bytes{};
  in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  // Fewer than 20 bytes give all defaults, even for the values that were read.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return TRepStoredPosition{};
  values.ShowCmd = ReadLE32(bytes, 0);
  values.Top = ReadLE32(bytes, 4);
  values.Left = ReadLE32(bytes, 8);
  values.Height = ReadLE32(bytes, 12);
  values.Width = ReadLE32(bytes, 16);
  char monitor = 0;
  // The monitor byte is optional: a 20-byte stream keeps Monitor 0. The byte is read unsigned, so
  // a Monitor written above 255 comes back as its low byte only.
  if (in.get(monitor)) values.Monitor = static_cast<unsigned char>(monitor);
  return values;
}

void TRePosApp::WriteStream(std::ostream& out, const TRepStoredPosition& values) {
  WriteLE32(out, values.ShowCmd);
  WriteLE32(out, values.Top);
  WriteLE32(out, values.Left);
  WriteLE32(out, values.Height);
  WriteLE32(out, values.Width);
  out.put(static_cast<char>(values.Monitor & 0xFF));
}

TRepStoredPosition TRePosApp::ReadRegistry() {
  TRepStoredPosition values;
  // Without a section name nothing is read; all values are missing, which Place treats as a first
  // start.
  if (SectionName.empty()) return values;
  TTheRegIniFile store(registry_);
  store.Area = InifileName.empty() ? kDefaultRegistryPath : InifileName;
  store.Section = SectionName;
  // Each read passes the current default, so a missing key keeps its TRepStoredPosition default.
  values.ShowCmd = store.ReadInteger(WindowStateName, values.ShowCmd);
  values.Top = store.ReadInteger(TopName, values.Top);
  values.Left = store.ReadInteger(LeftName, values.Left);
  values.Width = store.ReadInteger(WidthName, values.Width);
  values.Height = store.ReadInteger(HeightName, values.Height);
  values.Monitor = store.ReadInteger(kMonitorName, values.Monitor);
  return values;
}

TRepStoredPosition TRePosApp::ReadIni() {
  TRepStoredPosition values;
  const std::string name = InifileName.empty() ? DefaultIniFileName() : InifileName;
  const IniLines ini = IniLines::Load(ansi::ToPath(name));
  values.ShowCmd = IniInteger(ini, SectionName, WindowStateName, values.ShowCmd);
  values.Top = IniInteger(ini, SectionName, TopName, values.Top);
  values.Left = IniInteger(ini, SectionName, LeftName, values.Left);
  values.Width = IniInteger(ini, SectionName, WidthName, values.Width);
  values.Height = IniInteger(ini, SectionName, HeightName, values.Height);
  values.Monitor = IniInteger(ini, SectionName, kMonitorName, values.Monitor);
  return values;
}

void TRePosApp::WriteRegistry(const TRepStoredPosition& values, bool maximized) {
  if (SectionName.empty()) return;
  TTheRegIniFile store(registry_);
  store.Area = InifileName.empty() ? kDefaultRegistryPath : InifileName;
  store.Section = SectionName;
  // The batch stays alive until the function returns, so it also covers the early return after
  // ShowCmd.
  TTheRegIniFile::Batch batch(store);  // one rewrite of the settings file
  store.WriteInteger(WindowStateName, values.ShowCmd);
  if (maximized) return;
  store.WriteInteger(TopName, values.Top);
  store.WriteInteger(LeftName, values.Left);
  store.WriteInteger(WidthName, values.Width);
  store.WriteInteger(HeightName, values.Height);
  store.WriteInteger(kMonitorName, values.Monitor);
}

void TRePosApp::WriteIni(const TRepStoredPosition& values, bool maximized) {
  if (SectionName.empty()) return;
  const std::string name = InifileName.empty() ? DefaultIniFileName() : InifileName;
  const fs::path file = ansi::ToPath(name);
  // Loading first and saving the edited lines keeps every other section and key of the file. A
  // file that cannot be opened starts as an empty list.
  IniLines ini = IniLines::Load(file);
  ini.Write(SectionName, WindowStateName, std::to_string(values.ShowCmd));
  if (!maximized) {
    ini.Write(SectionName, TopName, std::to_string(values.Top));
    ini.Write(SectionName, LeftName, std::to_string(values.Left));
    ini.Write(SectionName, WidthName, std::to_string(values.Width));
    ini.Write(SectionName, HeightName, std::to_string(values.Height));
    ini.Write(SectionName, kMonitorName, std::to_string(values.Monitor));
  }
  // Save's result is dropped, as SavePosition promises for errors.
  ini.Save(file);
}

}  // namespace lk
