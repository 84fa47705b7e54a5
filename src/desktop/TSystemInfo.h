#pragma once
// Information about the PC for the About box: memory, system, processor, names and
// screen, collected on request (the dialog's timer asks once a second) and reported
// when anything changed. The figures come from /proc/meminfo, /proc/cpuinfo, sysinfo(2),
// uname(2), gethostname and the password database; the screen size from the caller.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace lk {

// Memory figures in bytes.
struct TMemoryFigures {
  bool Valid = false;  // MemTotal was found
  std::uint64_t TotalPhys = 0;
  std::uint64_t AvailPhys = 0;
  std::uint64_t TotalSwap = 0;
  std::uint64_t FreeSwap = 0;
};

// /proc/meminfo text ("Name:   1234 kB" lines). Unknown, malformed and overflowing lines
// are skipped. Without MemAvailable (kernels before 3.14) the available memory is
// MemFree + Buffers + Cached.
TMemoryFigures ParseMemInfo(std::string_view text);

struct TCpuFigures {
  std::string Model;        // first model line, blanks collapsed, at most kMaxModel bytes
  unsigned Processors = 0;  // "processor" lines
  double MHz = 0;           // first "cpu MHz" line, 0 when there is none
  static constexpr size_t kMaxModel = 256;
};

// /proc/cpuinfo text ("key<tab>: value" lines). The model is the first of "model name"
// (x86), "Processor" (older ARM), "cpu model" (MIPS) or "cpu" (PowerPC).
TCpuFigures ParseCpuInfo(std::string_view text);

// The processor text: the model, else a name for the machine type from uname
// ("i586" -> "Pentium o. kompat.", ...), else "Unbekannt".
std::string CpuName(const TCpuFigures& cpu, std::string_view machine);

// uname(2) texts, Windows-1252.
struct TKernelNames {
  std::string SysName;
  std::string Release;
  std::string Version;
  std::string Machine;
};

struct TSystemNames {
  std::string OS;              // "Linux"
  std::string WinVersion;      // "6.01": major "." minor, the minor as two digits unless 0
  std::string WinBuild;        // the kernel's build text (uname -v)
  std::string FullWinVersion;  // "Linux 6.1.0-18-amd64 [Build #1 SMP ...]"
};

// Without a system name (uname failed): "Unbekanntes System".
TSystemNames MakeSystemNames(const TKernelNames& kernel);

// Reads a file whose size the file system does not tell (/proc), at most max_bytes;
// *truncated says whether more was there. False when it cannot be opened.
bool ReadProcFile(const std::string& path, size_t max_bytes, std::string& out,
                  bool* truncated = nullptr);

// One collection's raw figures, texts in Windows-1252.
struct TSystemSample {
  std::string CurrentDate;
  std::string CurrentTime;
  TMemoryFigures Memory;
  TCpuFigures Cpu;
  unsigned NumCPUs = 0;
  TKernelNames Kernel;
  std::string ComputerName;
  std::string UserName;
  std::string WinDir;
  std::string SysDir;
};

// Reads the running system.
TSystemSample SampleSystem();

// The component's text properties.
struct TSystemValues {
  std::string CurrentDate, CurrentTime;
  std::string MemLoadPercent;
  std::string TotalPhys, AvailPhys;
  std::string TotalPageFile, AvailPageFile;
  std::string TotalVirtual, AvailVirtual;
  std::string ComputerName, UserName;
  std::string OS, WinVersion, WinBuild, FullWinVersion;
  std::string CPU, NumCPUs;
  std::string ScreenHeight, ScreenWidth;
  std::string WinDir, SysDir;
  bool operator==(const TSystemValues&) const = default;
};

// Texts from a sample: sizes through FormatSize with the given separator; the page file
// is the swap space, the virtual memory physical memory plus swap; a screen of 0 x 0
// (unknown) gives empty screen texts.
TSystemValues MakeSystemValues(const TSystemSample& sample, int screen_width, int screen_height,
                               std::string_view thousands_separator);

class TSystemInfo {
 public:
  using Sampler = std::function<TSystemSample()>;
  using ScreenSource = std::function<std::pair<int, int>()>;  // width, height in pixels
  using NewValuesEvent = std::function<void(TSystemInfo& sender)>;

  // The separator starts as the C library locale's.
  explicit TSystemInfo(Sampler sampler = SampleSystem);

  // Whether the owner's timer should go on collecting (default true).
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  void SetScreenSource(ScreenSource source) { screen_ = std::move(source); }
  void SetThousandsSeparator(std::string separator) { separator_ = std::move(separator); }

  // Raised after a collection that changed at least one value.
  NewValuesEvent OnNewValues;

  // Collects all values once; raises OnNewValues and returns true when any differed.
  bool Collect();

  const TSystemValues& Values() const { return values_; }
  // The processor clock of the last collection in MHz, 0 when unknown (not a property
  // that raises the event: it wanders with the load).
  double CpuMHz() const { return cpu_mhz_; }

  const std::string& CurrentDate() const { return values_.CurrentDate; }
  const std::string& CurrentTime() const { return values_.CurrentTime; }
  const std::string& MemLoadPercent() const { return values_.MemLoadPercent; }
  const std::string& TotalPhys() const { return values_.TotalPhys; }
  const std::string& AvailPhys() const { return values_.AvailPhys; }
  const std::string& TotalPageFile() const { return values_.TotalPageFile; }
  const std::string& AvailPageFile() const { return values_.AvailPageFile; }
  const std::string& TotalVirtual() const { return values_.TotalVirtual; }
  const std::string& AvailVirtual() const { return values_.AvailVirtual; }
  const std::string& ComputerName() const { return values_.ComputerName; }
  const std::string& UserName() const { return values_.UserName; }
  const std::string& OS() const { return values_.OS; }
  const std::string& WinVersion() const { return values_.WinVersion; }
  const std::string& WinBuild() const { return values_.WinBuild; }
  const std::string& FullWinVersion() const { return values_.FullWinVersion; }
  const std::string& CPU() const { return values_.CPU; }
  const std::string& NumCPUs() const { return values_.NumCPUs; }
  const std::string& ScreenHeight() const { return values_.ScreenHeight; }
  const std::string& ScreenWidth() const { return values_.ScreenWidth; }
  const std::string& WinDir() const { return values_.WinDir; }
  const std::string& SysDir() const { return values_.SysDir; }

 private:
  Sampler sampler_;
  ScreenSource screen_;
  std::string separator_;
  bool enabled_ = true;
  TSystemValues values_;
  double cpu_mhz_ = 0;
};

}  // namespace lk
