/*
 * Unit tests for a system-information layer that turns Linux kernel text into display strings. Raw
 * /proc/meminfo and /proc/cpuinfo text goes through ParseMemInfo and ParseCpuInfo into figure
 * structs. Kernel names go through MakeSystemNames, and a whole TSystemSample goes through
 * MakeSystemValues into formatted texts. TSystemInfo wraps that path with injectable sample and
 * screen sources and raises OnNewValues only when a text changes. Most cases are table-driven over
 * pure functions; the ReadProcFile and running-system tests touch the real file system and /proc.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/TSystemInfo.h"
#include "support/TempDir.h"

namespace lk {
namespace {

// /proc/meminfo reports kB, so each figure is multiplied by 1024 to get the byte counts that
// TMemoryFigures holds.
constexpr std::uint64_t KiB = 1024;

// A realistic meminfo with extra keys the parser must ignore; the HugePages line has no unit.
const char* const kMemInfo =
    "MemTotal:        8048508 kB\n"
    "MemFree:          512000 kB\n"
    "MemAvailable:    4024254 kB\n"
    "Buffers:          100000 kB\n"
    "Cached:          2000000 kB\n"
    "SwapCached:            0 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        1048574 kB\n"
    "HugePages_Total:       0\n";

TEST(ParseMemInfo, ReadsTheFiguresInBytes) {
  const TMemoryFigures m = ParseMemInfo(kMemInfo);
  EXPECT_TRUE(m.Valid);
  // 8048508 kB × 1024 = 8241672192 bytes.
  EXPECT_EQ(m.TotalPhys, 8048508 * KiB);
  EXPECT_EQ(m.AvailPhys, 4024254 * KiB);
  EXPECT_EQ(m.TotalSwap, 2097148 * KiB);
  EXPECT_EQ(m.FreeSwap, 1048574 * KiB);
}

// Without MemAvailable, available memory is MemFree + Buffers + Cached: 100 + 20 + 300 = 420 kB.
TEST(ParseMemInfo, OldKernelsWithoutMemAvailableAddFreeBuffersAndCache) {
  const TMemoryFigures m =
      ParseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n");
  EXPECT_EQ(m.AvailPhys, 420 * KiB);
}

// One malformed-input case: the text plus the Valid flag, TotalPhys and AvailPhys it must yield,
// all in bytes.
struct MalformedMemInfo {
  const char* name;
  std::string text;
  bool valid;
  std::uint64_t total;
  std::uint64_t avail;
};

class ParseMemInfoMalformed : public ::testing::TestWithParam<MalformedMemInfo> {};

TEST_P(ParseMemInfoMalformed, SkipsBadLinesAndKeepsTheRest) {
  const auto& c = GetParam();
  const TMemoryFigures m = ParseMemInfo(c.text);
  EXPECT_EQ(m.Valid, c.valid);
  EXPECT_EQ(m.TotalPhys, c.total);
  EXPECT_EQ(m.AvailPhys, c.avail);
  // Checked for every case: free swap never exceeds total swap, even when the text claims
  // otherwise.
  EXPECT_LE(m.FreeSwap, m.TotalSwap);
}

// The case name doubles as the gtest parameter name through the lambda at the end, so it must be a
// valid identifier. Lines without a colon, a number, the kB unit or a non-negative value are
// dropped. 18014398509481984 is 2^54, whose product with 1024 is 2^64 and no longer fits in 64
// bits. In FreeSumOverflows each term is 2^54 − 1 and fits, but the three-way sum does not, and
// the result ends capped at the total. The explicit length in NoFinalNewlineAndNul keeps the
// embedded NUL bytes that a plain C string would end at.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMemInfoMalformed,
    ::testing::Values(
        MalformedMemInfo{"Empty", "", false, 0, 0},
        MalformedMemInfo{"NoColons", "MemTotal 1000 kB\nrubbish\n\n", false, 0, 0},
        MalformedMemInfo{"NoNumber", "MemTotal: kB\nMemAvailable: 5 kB\n", false, 0, 0},
        MalformedMemInfo{"WrongUnit", "MemTotal: 1000 MB\n", false, 0, 0},
        MalformedMemInfo{"Negative", "MemTotal: -1000 kB\n", false, 0, 0},
        MalformedMemInfo{"Overflow", "MemTotal: 99999999999999999999999 kB\n", false, 0, 0},
        MalformedMemInfo{"OverflowTimes1024", "MemTotal: 18014398509481984 kB\n", false, 0, 0},
        MalformedMemInfo{"CrLfAndTabs", "MemTotal:\t2000 kB\r\nMemAvailable:\t1000 kB\r\n", true,
                         2000 * KiB, 1000 * KiB},
        // More available than there is: capped at the total.
        MalformedMemInfo{"AvailAboveTotal", "MemTotal: 10 kB\nMemAvailable: 50 kB\n", true,
                         10 * KiB, 10 * KiB},
        MalformedMemInfo{"FreeSumOverflows",
                         "MemTotal: 10 kB\nMemFree: 18014398509481983 kB\n"
                         "Buffers: 18014398509481983 kB\nCached: 18014398509481983 kB\n",
                         true, 10 * KiB, 10 * KiB},
        MalformedMemInfo{"NoFinalNewlineAndNul",
                         std::string("MemTotal: 7 kB\nMemAvailable: 3 kB\n\0\0garbage", 42), true,
                         7 * KiB, 3 * KiB},
        MalformedMemInfo{"SwapFreeAboveTotal", "MemTotal: 7 kB\nSwapTotal: 1 kB\nSwapFree: 9 kB\n",
                         true, 7 * KiB, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two processors with different clocks and a model name with doubled and trailing spaces. The
// expected model has runs of whitespace collapsed and trimmed, the count comes from the
// "processor" lines, and MHz is the first processor's 2992.503, not 1200.
const char* const kCpuInfoX86 =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Intel(R)  Pentium(R) 4 CPU   3.00GHz \n"
    "cpu MHz\t\t: 2992.503\n"
    "flags\t\t: fpu vme de pse\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Intel(R)  Pentium(R) 4 CPU   3.00GHz \n"
    "cpu MHz\t\t: 1200.000\n"
    "\n";

TEST(ParseCpuInfo, ModelCountAndClockOfTheFirstProcessor) {
  const TCpuFigures cpu = ParseCpuInfo(kCpuInfoX86);
  EXPECT_EQ(cpu.Model, "Intel(R) Pentium(R) 4 CPU 3.00GHz");
  EXPECT_EQ(cpu.Processors, 2u);
  EXPECT_DOUBLE_EQ(cpu.MHz, 2992.503);
}

// Expected model, processor count and clock for one cpuinfo text.
struct CpuCase {
  const char* name;
  std::string text;
  std::string model;
  unsigned processors;
  double mhz;
};

class ParseCpuInfoTable : public ::testing::TestWithParam<CpuCase> {};

TEST_P(ParseCpuInfoTable, Parses) {
  const auto& c = GetParam();
  const TCpuFigures cpu = ParseCpuInfo(c.text);
  EXPECT_EQ(cpu.Model, c.model);
  EXPECT_EQ(cpu.Processors, c.processors);
  EXPECT_DOUBLE_EQ(cpu.MHz, c.mhz);
}

// Model keys differ per architecture: "model name", capital "Processor", "cpu model" and "cpu".
// The PowerPC "clock" line is not read as MHz. Non-numeric, negative, NaN and infinite clocks are
// skipped until 800.5. An empty model value is passed over for a later one, and a huge one is cut
// to TCpuFigures::kMaxModel characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCpuInfoTable,
    ::testing::Values(
        CpuCase{"Empty", "", "", 0, 0},
        // 32-bit ARM: "Processor" is the model, "processor" counts.
        CpuCase{"OldArm",
                "Processor\t: ARMv7 Processor rev 10 (v7l)\nprocessor\t: 0\nprocessor\t: 1\n"
                "Hardware\t: BCM2709\n",
                "ARMv7 Processor rev 10 (v7l)", 2, 0},
        CpuCase{"Arm64NoModel", "processor\t: 0\nBogoMIPS\t: 108.00\nCPU part\t: 0xd08\n", "", 1,
                0},
        CpuCase{"Mips", "system type\t: Atheros\nprocessor\t: 0\ncpu model\t: MIPS 24Kc V7.4\n",
                "MIPS 24Kc V7.4", 1, 0},
        CpuCase{"PowerPc", "processor\t: 0\ncpu\t\t: POWER9 (raw)\nclock\t\t: 2300.000000MHz\n",
                "POWER9 (raw)", 1, 0},
        CpuCase{"BadClocks",
                "cpu MHz : fast\ncpu MHz : -5\ncpu MHz : nan\ncpu MHz : inf\ncpu MHz : 800.5\n", "",
                0, 800.5},
        CpuCase{"NoColon", "model name Intel\nprocessor 0\n", "", 0, 0},
        CpuCase{"EmptyModel", "model name\t:\nmodel name\t: Second\n", "Second", 0, 0},
        CpuCase{"OversizedModel", "model name\t: " + std::string(100000, 'x') + "\n",
                std::string(TCpuFigures::kMaxModel, 'x'), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 8 MiB on a single line: the key before the colon is the whole run of 'a's, so ":processor"
// neither counts a processor nor sets a model.
TEST(ParseCpuInfo, HugeInputWithoutLineBreaks) {
  std::string text(8 * 1024 * 1024, 'a');
  text += ":processor";
  const TCpuFigures cpu = ParseCpuInfo(text);
  EXPECT_TRUE(cpu.Model.empty());
  EXPECT_EQ(cpu.Processors, 0u);
}

struct CpuNameCase {
  const char* model;
  const char* machine;
  const char* expected;
};

class CpuNameTable : public ::testing::TestWithParam<CpuNameCase> {};

// CpuName prefers the parsed model, then the machine string. Only i586 and i686 map to fixed
// descriptive names, and an empty machine gives "Unbekannt".
TEST_P(CpuNameTable, ModelElseMachineElseUnknown) {
  TCpuFigures cpu;
  cpu.Model = GetParam().model;
  EXPECT_EQ(CpuName(cpu, GetParam().machine), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuNameTable,
                         ::testing::Values(CpuNameCase{"AMD Ryzen 7", "x86_64", "AMD Ryzen 7"},
                                           CpuNameCase{"", "i386", "i386"},
                                           CpuNameCase{"", "i486", "i486"},
                                           CpuNameCase{"", "i586", "Pentium o. kompat."},
                                           CpuNameCase{"", "i686", "Intel Pentium (II)"},
                                           CpuNameCase{"", "aarch64", "aarch64"},
                                           CpuNameCase{"", "", "Unbekannt"}));

// Kernel names given in the order OS name, release, build text, machine, with the expected OS,
// short version, build and full text.
struct NamesCase {
  TKernelNames kernel;
  const char* os;
  const char* version;
  const char* build;
  const char* full;
};

class SystemNamesTable : public ::testing::TestWithParam<NamesCase> {};

TEST_P(SystemNamesTable, Names) {
  const auto& c = GetParam();
  const TSystemNames n = MakeSystemNames(c.kernel);
  EXPECT_EQ(n.OS, c.os);
  EXPECT_EQ(n.WinVersion, c.version);
  EXPECT_EQ(n.WinBuild, c.build);
  EXPECT_EQ(n.FullWinVersion, c.full);
}

// The short version is major.minor with a one-digit minor padded to two digits ("6.1" becomes
// "6.01"), while a minor of 0 and a two-digit minor stay as they are. A release with no leading
// number gives an empty version. The full text is "<OS> <release> [Build <build>]", and the
// bracket part is dropped when the build is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemNamesTable,
    ::testing::Values(
        NamesCase{{"Linux", "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1", "x86_64"},
                  "Linux",
                  "6.01",
                  "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1",
                  "Linux 6.1.0-18-amd64 [Build #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1]"},
        // A minor version 0 stays "0"; two digits stay two.
        NamesCase{
            {"Linux", "5.0.21", "#3", "i686"}, "Linux", "5.0", "#3", "Linux 5.0.21 [Build #3]"},
        NamesCase{{"Linux", "4.19.0", "#1", ""}, "Linux", "4.19", "#1", "Linux 4.19.0 [Build #1]"},
        NamesCase{{"Linux", "6", "", ""}, "Linux", "6", "", "Linux 6"},
        NamesCase{{"Linux", "weird-release", "#9", ""},
                  "Linux",
                  "",
                  "#9",
                  "Linux weird-release [Build #9]"},
        NamesCase{{"", "", "", ""}, "Unbekanntes System", "", "", "Unbekanntes System"}));

// The cap of 4106 is not a multiple of 4096, so the output must stop exactly at the cap, with
// truncated set. A cap equal to the file size reads everything without truncation. A missing file
// makes the call return false.
TEST(ReadProcFile, StopsAtTheCapAndSaysSo) {
  test::TempDir dir;
  const auto file = dir.write("big", std::string(10000, 'z'));
  std::string out;
  bool truncated = false;
  ASSERT_TRUE(ReadProcFile(file.string(), 4096 + 10, out, &truncated));
  EXPECT_EQ(out.size(), 4096u + 10);
  EXPECT_TRUE(truncated);
  ASSERT_TRUE(ReadProcFile(file.string(), 10000, out, &truncated));
  EXPECT_EQ(out.size(), 10000u);
  EXPECT_FALSE(truncated);
  EXPECT_FALSE(ReadProcFile((dir / "missing").string(), 100, out, &truncated));
}

// Files under /proc report a size of 0, so the reader must read until end of file rather than
// trusting the size; this test needs a Linux /proc.
TEST(ReadProcFile, ReadsProcFilesThatReportNoSize) {
  std::string out;
  ASSERT_TRUE(ReadProcFile("/proc/meminfo", 64 * 1024, out));
  EXPECT_TRUE(ParseMemInfo(out).Valid);
}

// 4194304 kB is 4096 MByte total, with 1024 MByte available. Swap is 2048 MByte total, of which
// 1024 kB is free. The user name holds a raw non-ASCII byte, so the test can show it passes
// through unchanged.
TSystemSample FixedSample() {
  TSystemSample s;
  s.CurrentDate = "19.05.2009";
  s.CurrentTime = "09:29";
  s.Memory = ParseMemInfo(
      "MemTotal: 4194304 kB\nMemAvailable: 1048576 kB\nSwapTotal: 2097152 kB\nSwapFree: 1024 "
      "kB\n");
  s.Cpu.Model = "AMD Ryzen 7";
  s.NumCPUs = 8;
  s.Kernel = {"Linux", "6.1.0-18-amd64", "#1 SMP", "x86_64"};
  s.ComputerName = "kellerpc";
  s.UserName = "j\xFCrgen";
  s.WinDir = "/usr";
  s.SysDir = "/usr/lib";
  return s;
}

// The load is (4096 − 1024) / 4096 = 75 %. Virtual memory sums physical and swap: 4096 + 2048 =
// 6144 MByte total, and 1048576 + 1024 = 1049600 kB = 1025 MByte available. Free swap of 1024 kB
// is shown in KByte, and thousands use the "." separator passed in.
TEST(MakeSystemValues, TextsFromAFixedSample) {
  const TSystemValues v = MakeSystemValues(FixedSample(), 1920, 1080, ".");
  EXPECT_EQ(v.CurrentDate, "19.05.2009");
  EXPECT_EQ(v.MemLoadPercent, "75 %");
  EXPECT_EQ(v.TotalPhys, "4.096 MByte");
  EXPECT_EQ(v.AvailPhys, "1.024 MByte");
  EXPECT_EQ(v.TotalPageFile, "2.048 MByte");
  EXPECT_EQ(v.AvailPageFile, "1.024 KByte");
  EXPECT_EQ(v.TotalVirtual, "6.144 MByte");
  EXPECT_EQ(v.AvailVirtual, "1.025 MByte");
  EXPECT_EQ(v.ComputerName, "kellerpc");
  EXPECT_EQ(v.UserName, "j\xFCrgen");
  EXPECT_EQ(v.OS, "Linux");
  EXPECT_EQ(v.WinVersion, "6.01");
  EXPECT_EQ(v.FullWinVersion, "Linux 6.1.0-18-amd64 [Build #1 SMP]");
  EXPECT_EQ(v.CPU, "AMD Ryzen 7");
  EXPECT_EQ(v.NumCPUs, "8");
  EXPECT_EQ(v.ScreenWidth, "1920");
  EXPECT_EQ(v.ScreenHeight, "1080");
}

// Invalid memory figures and a zero screen size give empty texts rather than "0".
TEST(MakeSystemValues, UnknownMemoryAndScreenLeaveTextsEmpty) {
  TSystemSample s = FixedSample();
  s.Memory = {};
  const TSystemValues v = MakeSystemValues(s, 0, 0, ".");
  EXPECT_EQ(v.TotalPhys, "");
  EXPECT_EQ(v.MemLoadPercent, "");
  EXPECT_EQ(v.ScreenWidth, "");
  EXPECT_EQ(v.ScreenHeight, "");
}

// The load must not overflow when scaling a 2^64 − 1 total; it reports 100 %. The expected virtual
// total equals (2^63 − 1) bytes in MByte, so the sum of the two maximal totals is held there
// rather than wrapping.
TEST(MakeSystemValues, HugeMemoryDoesNotOverflowTheLoad) {
  TSystemSample s = FixedSample();
  s.Memory.TotalPhys = ~std::uint64_t{0};
  s.Memory.AvailPhys = 0;
  s.Memory.TotalSwap = ~std::uint64_t{0};
  const TSystemValues v = MakeSystemValues(s, 1, 1, ".");
  EXPECT_EQ(v.MemLoadPercent, "100 %");
  EXPECT_EQ(v.TotalVirtual, "8.796.093.022.207 MByte");
}

// Collect() takes a sample, rebuilds the texts and returns true only when some text changed, and
// it calls OnNewValues only then. A changed time or screen width counts as a change. A changed
// clock alone does not, yet CpuMHz() still reflects it. The seen list records exactly three
// events, formatted with the "," separator set here.
TEST(TSystemInfo, RaisesNewValuesOnlyWhenSomethingChanged) {
  TSystemSample sample = FixedSample();
  TSystemInfo info([&] { return sample; });
  info.SetThousandsSeparator(",");
  int screen_width = 1024;
  info.SetScreenSource([&] { return std::pair<int, int>{screen_width, 768}; });
  std::vector<std::string> seen;
  info.OnNewValues = [&](TSystemInfo& sender) {
    EXPECT_EQ(&sender, &info);
    seen.push_back(sender.TotalPhys() + "|" + sender.ScreenWidth() + "|" + sender.CurrentTime());
  };
  EXPECT_TRUE(info.Enabled());
  EXPECT_EQ(info.TotalPhys(), "");  // nothing before the first collection

  EXPECT_TRUE(info.Collect());
  EXPECT_FALSE(info.Collect());
  sample.CurrentTime = "09:30";
  EXPECT_TRUE(info.Collect());
  screen_width = 800;
  EXPECT_TRUE(info.Collect());
  sample.Cpu.MHz = 1234;  // the clock alone is no new value
  EXPECT_FALSE(info.Collect());
  EXPECT_DOUBLE_EQ(info.CpuMHz(), 1234);

  EXPECT_EQ(seen, (std::vector<std::string>{"4,096 MByte|1024|09:29", "4,096 MByte|1024|09:30",
                                            "4,096 MByte|800|09:30"}));
}

// Needs a running Linux system: the default constructor reads the live machine. Without a screen
// source, the screen texts stay empty.
TEST(TSystemInfo, TheRunningSystemFillsTheFigures) {
  TSystemInfo info;
  ASSERT_TRUE(info.Collect());
  EXPECT_FALSE(info.TotalPhys().empty());
  EXPECT_FALSE(info.AvailPhys().empty());
  EXPECT_NE(info.MemLoadPercent().find(" %"), std::string::npos);
  EXPECT_FALSE(info.CPU().empty());
  EXPECT_GE(std::stoi(info.NumCPUs()), 1);
  EXPECT_FALSE(info.OS().empty());
  EXPECT_NE(info.FullWinVersion().find(info.OS()), std::string::npos);
  EXPECT_FALSE(info.CurrentDate().empty());
  EXPECT_FALSE(info.CurrentTime().empty());
  EXPECT_EQ(info.ScreenWidth(), "");  // no screen source
}

}  // namespace
}  // namespace lk
