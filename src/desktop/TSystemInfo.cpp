/*
 * Gathers figures about the running machine from /proc text, sysinfo, uname and the password
 * database, and turns them into the display texts of TSystemInfo. SampleSystem produces a raw
 * TSystemSample, and MakeSystemValues formats it with a thousands separator and a screen size. The
 * parsers take plain text, so fixed input can be fed to them. TSystemInfo::Collect runs a
 * replaceable sampler, builds fresh values and compares the whole set with the previous one. It
 * replaces the stored values and raises OnNewValues only when something differs.
 */
#include "desktop/TSystemInfo.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "desktop/FormatSize.h"
#include "desktop/TMyTools.h"
#include "notify/ComputerName.h"
#include "platform/Ansi.h"

namespace lk {

namespace {

constexpr size_t kMemInfoCap = 64 * 1024;
// The first processors' blocks hold everything we read; large machines have megabytes.
constexpr size_t kCpuInfoCap = 64 * 1024;
constexpr size_t kMaxUserName = 1024;

// Only space, tab and carriage return are stripped, and an all-blank text yields an empty view.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Calls fn(key, value) for each "key: value" line, both trimmed.
template <typename Fn>
void ForEachField(std::string_view text, Fn fn) {
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    // A last line without '\n' is still handled, because npos drops the rest of the text.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // Only the first colon splits, so "model name\t: A: B" gives the key "model name" and the
    // value "A: B". Lines without a colon are skipped.
    fn(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
}

// "1234 kB" -> bytes; false for anything else or an overflow.
bool ParseKiloBytes(std::string_view value, std::uint64_t& bytes) {
  std::uint64_t kb = 0;
  // The value is already trimmed, so the number must start it. An unsigned parse rejects a leading
  // '-'.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), kb);
  if (ec != std::errc() || end == value.data()) return false;
  // Exactly "kB" must follow, so "1234 kB" gives 1234 * 1024 = 1263616 bytes, while a bare count
  // without a unit is rejected.
  if (Trim(std::string_view(end, value.data() + value.size() - end)) != "kB") return false;
  if (kb > std::numeric_limits<std::uint64_t>::max() / 1024) return false;
  bytes = kb * 1024;
  return true;
}

std::string CollapseBlanks(std::string_view text, size_t max_bytes) {
  std::string out;
  for (char c : text) {
    // The cap is checked before each character, so the result never exceeds max_bytes. Trimming
    // trailing blanks can make it shorter still.
    if (out.size() >= max_bytes) break;
    const bool blank = c == ' ' || c == '\t';
    // Leading blanks and each blank after a space are dropped, so "  Core\t  i7 " becomes "Core
    // i7".
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Minor and build numbers: two digits, except that 0 stays "0".
std::string VersionPart(std::int64_t n) { return n == 0 ? "0" : TMyTools::PadTwo(n); }

// Leading decimal number of text (at most nine digits), advancing past it; -1 when none.
std::int64_t TakeNumber(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) return -1;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + n, value);
  text.remove_prefix(n);
  return value;
}

std::string FormatLocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return {};
  char buffer[128];
  // strftime returns 0 when the text does not fit in 128 bytes, and that gives an empty string.
  const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return ansi::FromUtf8(std::string_view(buffer, n));
}

std::string LoggedOnUser() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no size, and 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  // An error or a missing entry for the current uid gives an empty name.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_name)
    return {};
  std::string name = result->pw_name;
  if (name.size() > kMaxUserName) name.resize(kMaxUserName);
  return ansi::FromUtf8(name);
}

std::string ExistingFolder(const char* path) {
  std::error_code ec;
  // The error_code overload turns a failed check into "not a folder" instead of an exception.
  return std::filesystem::is_directory(path, ec) ? path : std::string();
}

}  // namespace

TMemoryFigures ParseMemInfo(std::string_view text) {
  TMemoryFigures m;
  std::uint64_t mem_free = 0, buffers = 0, cached = 0, available = 0;
  bool have_available = false;
  ForEachField(text, [&](std::string_view key, std::string_view value) {
    std::uint64_t bytes = 0;
    // Values that are not "N kB" are skipped before the key is looked at. A repeated key
    // overwrites the earlier value.
    if (!ParseKiloBytes(value, bytes)) return;
    if (key == "MemTotal") {
      m.TotalPhys = bytes;
      m.Valid = true;
    } else if (key == "MemAvailable") {
      available = bytes;
      have_available = true;
    } else if (key == "MemFree") {
      mem_free = bytes;
    } else if (key == "Buffers") {
      buffers = bytes;
    } else if (key == "Cached") {
      cached = bytes;
    } else if (key == "SwapTotal") {
      m.TotalSwap = bytes;
    } else if (key == "SwapFree") {
      m.FreeSwap = bytes;
    }
  });
  // Without MemAvailable, the sum uses Buffers and Cached from the same text, and each missing one
  // counts as 0.
  if (!have_available) {
    // Saturating: the three come from a file and might add up past the range.
    available = mem_free;
    for (std::uint64_t part : {buffers, cached})
      available = part > std::numeric_limits<std::uint64_t>::max() - available
                      ? std::numeric_limits<std::uint64_t>::max()
                      : available + part;
  }
  // Without MemTotal, TotalPhys stays 0 and this clamp makes AvailPhys 0 as well.
  m.AvailPhys = std::min(available, m.TotalPhys);
  m.FreeSwap = std::min(m.FreeSwap, m.TotalSwap);
  return m;
}

TCpuFigures ParseCpuInfo(std::string_view text) {
  TCpuFigures cpu;
  bool have_mhz = false;
  ForEachField(text, [&](std::string_view key, std::string_view value) {
    if (key == "processor") {
      // "processor" in lower case counts entries, while "Processor" with a capital is a model key
      // below, because keys are compared case-sensitively.
      if (cpu.Processors < std::numeric_limits<unsigned>::max()) ++cpu.Processors;
    } else if (cpu.Model.empty() &&
               (key == "model name" || key == "Processor" || key == "cpu model" || key == "cpu")) {
      cpu.Model = CollapseBlanks(value, TCpuFigures::kMaxModel);
    } else if (!have_mhz && key == "cpu MHz") {
      double mhz = 0;
      // Text after the number is not checked, so "2400.000 extra" still yields 2400.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mhz);
      if (ec == std::errc() && std::isfinite(mhz) && mhz > 0 && mhz < 1e6) {
        cpu.MHz = mhz;
        have_mhz = true;
      }
    }
  });
  return cpu;
}

std::string CpuName(const TCpuFigures& cpu, std::string_view machine) {
  if (!cpu.Model.empty()) return cpu.Model;
  struct Known {
    std::string_view machine, name;
  };
  static constexpr Known kKnown[] = {
      {"i386", "i386"},
      {"i486", "i486"},
      {"i586", "Pentium o. kompat."},
      {"i686", "Intel Pentium (II)"},
  };
  // The machine type must match exactly, so "x86_64" falls through to being shown as it stands.
  for (const auto& k : kKnown)
    if (k.machine == machine) return std::string(k.name);
  if (!machine.empty()) return std::string(machine);
  return "Unbekannt";
}

TSystemNames MakeSystemNames(const TKernelNames& kernel) {
  TSystemNames names;
  if (kernel.SysName.empty()) {
    names.OS = "Unbekanntes System";
    names.FullWinVersion = names.OS;
    return names;
  }
  names.OS = kernel.SysName;
  std::string_view release = kernel.Release;
  // For Release "6.1.0-18-amd64", major is 6, the dot is skipped, minor is 1 and VersionPart gives
  // "01", making "6.01". A release that does not start with a digit leaves WinVersion empty.
  const std::int64_t major = TakeNumber(release);
  if (major >= 0) {
    names.WinVersion = std::to_string(major);
    if (!release.empty() && release.front() == '.') {
      release.remove_prefix(1);
      const std::int64_t minor = TakeNumber(release);
      if (minor >= 0) names.WinVersion += "." + VersionPart(minor);
    }
  }
  names.WinBuild = kernel.Version;
  names.FullWinVersion = kernel.SysName;
  if (!kernel.Release.empty()) names.FullWinVersion += " " + kernel.Release;
  if (!kernel.Version.empty()) names.FullWinVersion += " [Build " + kernel.Version + "]";
  return names;
}

bool ReadProcFile(const std::string& path, size_t max_bytes, std::string& out, bool* truncated) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // out is cleared only after a successful open, so on failure the caller's text keeps its old
  // contents.
  out.clear();
  char buffer[4096];
  while (out.size() < max_bytes && in) {
    // Each read asks for no more than the room left under max_bytes, so out never grows past the
    // cap.
    in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, max_bytes - out.size())));
    out.append(buffer, static_cast<size_t>(in.gcount()));
  }
  // A file of exactly max_bytes is not reported as truncated, because peek finds end of file.
  if (truncated) *truncated = out.size() >= max_bytes && in.peek() != std::char_traits<char>::eof();
  return true;
}

TSystemSample SampleSystem() {
  TSystemSample s;
  s.CurrentDate = FormatLocalTime("%x");
  s.CurrentTime = FormatLocalTime("%H:%M");

  std::string text;
  // The same text buffer is reused for cpuinfo below, and ReadProcFile clears it first.
  if (ReadProcFile("/proc/meminfo", kMemInfoCap, text)) s.Memory = ParseMemInfo(text);
  // sysinfo serves as the fallback when meminfo cannot be read or has no MemTotal. Its available
  // figure is free plus buffer memory, without the page cache.
  if (!s.Memory.Valid) {
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
      // A mem_unit of 0 is treated as 1, so the multiplication keeps the raw counts.
      const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
      s.Memory.Valid = true;
      s.Memory.TotalPhys = std::uint64_t{info.totalram} * unit;
      s.Memory.AvailPhys = (std::uint64_t{info.freeram} + info.bufferram) * unit;
      s.Memory.TotalSwap = std::uint64_t{info.totalswap} * unit;
      s.Memory.FreeSwap = std::uint64_t{info.freeswap} * unit;
    }
  }

  if (ReadProcFile("/proc/cpuinfo", kCpuInfoCap, text)) s.Cpu = ParseCpuInfo(text);
  // The model is converted only after parsing, so the byte cap of kMaxModel applies to the UTF-8
  // text.
  s.Cpu.Model = ansi::FromUtf8(s.Cpu.Model);
  // The file may be cut short on large machines; the system's count is exact.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  s.NumCPUs = online > 0 ? static_cast<unsigned>(online) : s.Cpu.Processors;

  utsname uts{};
  // When uname fails, Kernel stays empty and MakeSystemNames reports "Unbekanntes System".
  if (uname(&uts) == 0) {
    s.Kernel.SysName = ansi::FromUtf8(uts.sysname);
    s.Kernel.Release = ansi::FromUtf8(uts.release);
    s.Kernel.Version = ansi::FromUtf8(uts.version);
    s.Kernel.Machine = ansi::FromUtf8(uts.machine);
  }

  s.ComputerName = ansi::FromUtf8(LocalComputerName());
  s.UserName = LoggedOnUser();
  s.WinDir = ExistingFolder("/usr");
  s.SysDir = ExistingFolder("/usr/lib");
  return s;
}

TSystemValues MakeSystemValues(const TSystemSample& sample, int screen_width, int screen_height,
                               std::string_view thousands_separator) {
  TSystemValues v;
  v.CurrentDate = sample.CurrentDate;
  v.CurrentTime = sample.CurrentTime;

  const TMemoryFigures& m = sample.Memory;
  // Invalid figures leave every memory text empty.
  if (m.Valid) {
    const auto size = [&](std::uint64_t bytes) {
      const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      // FormatSize takes int64_t, so larger byte counts are clamped to its maximum.
      return FormatSize(static_cast<std::int64_t>(std::min(bytes, max)), thousands_separator);
    };
    const auto sum = [](std::uint64_t a, std::uint64_t b) {
      return b > std::numeric_limits<std::uint64_t>::max() - a
                 ? std::numeric_limits<std::uint64_t>::max()
                 : a + b;
    };
    const std::uint64_t used = m.TotalPhys - std::min(m.AvailPhys, m.TotalPhys);
    // Rounded percent; divided first where the product could overflow.
    const std::uint64_t load = m.TotalPhys == 0 ? 0
                               : used <= std::numeric_limits<std::uint64_t>::max() / 200
                                   ? (used * 200 + m.TotalPhys) / (2 * m.TotalPhys)
                                   : used / (m.TotalPhys / 100);
    v.MemLoadPercent = std::to_string(load) + " %";
    v.TotalPhys = size(m.TotalPhys);
    v.AvailPhys = size(m.AvailPhys);
    v.TotalPageFile = size(m.TotalSwap);
    v.AvailPageFile = size(m.FreeSwap);
    v.TotalVirtual = size(sum(m.TotalPhys, m.TotalSwap));
    v.AvailVirtual = size(sum(m.AvailPhys, m.FreeSwap));
  }

  v.ComputerName = sample.ComputerName;
  v.UserName = sample.UserName;
  const TSystemNames names = MakeSystemNames(sample.Kernel);
  v.OS = names.OS;
  v.WinVersion = names.WinVersion;
  v.WinBuild = names.WinBuild;
  v.FullWinVersion = names.FullWinVersion;
  v.CPU = CpuName(sample.Cpu, sample.Kernel.Machine);
  // A count of 0, with neither sysconf nor cpuinfo giving one, shows as an empty text.
  v.NumCPUs = sample.NumCPUs ? std::to_string(sample.NumCPUs) : std::string();
  if (screen_width > 0 && screen_height > 0) {
    v.ScreenWidth = std::to_string(screen_width);
    v.ScreenHeight = std::to_string(screen_height);
  }
  v.WinDir = sample.WinDir;
  v.SysDir = sample.SysDir;
  return v;
}

TSystemInfo::TSystemInfo(Sampler sampler)
    : sampler_(std::move(sampler)), separator_(LocaleThousandsSeparator()) {
  // An empty sampler, such as a null one passed in, falls back to SampleSystem.
  if (!sampler_) sampler_ = SampleSystem;
}

bool TSystemInfo::Collect() {
  const TSystemSample sample = sampler_();
  // Without a screen source the size is 0 x 0, which MakeSystemValues turns into empty screen
  // texts.
  const auto [width, height] = screen_ ? screen_() : std::pair<int, int>{0, 0};
  TSystemValues fresh = MakeSystemValues(sample, width, height, separator_);
  // The clock is stored on every collection, even one that raises no event.
  cpu_mhz_ = sample.Cpu.MHz;
  // The first collection compares against all-empty values, so it returns false only when every
  // text comes out empty.
  if (fresh == values_) return false;
  values_ = std::move(fresh);
  // The event is raised after values_ is replaced, so the handler reads the new texts through the
  // sender.
  if (OnNewValues) OnNewValues(*this);
  return true;
}

}  // namespace lk
