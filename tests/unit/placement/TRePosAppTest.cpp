/*
 * Tests TRePosApp, which decides where the main window goes at startup and what to store at exit.
 * Place takes stored values, the designed window and the monitor list, returns the placement, and
 * sets Monitor to the monitor it used. ToStore turns a live window into values to store, or none.
 * SavePosition, ReadStored and RestorePosition carry those values through the registry file or an
 * INI file, chosen by their first argument. WriteStream and ReadStream use a fixed binary record.
 * A stored -1 means the value is missing.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "desktop/TRePosApp.h"
#include "platform/Registry.h"
#include "shell/TTheRegIniFile.h"
#include "support/TempDir.h"
#include "unit/registry/FileRewrites.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using WS = TWindowState;

// Each monitor is {left, top, width, height} plus a primary flag; the second monitor starts where
// the first ends, at x 1920.
const TRepMonitor kFullHd{{0, 0, 1920, 1080}, true};
const TRepMonitor kRightOfIt{{1920, 0, 1280, 1024}, false};
const std::vector<TRepMonitor> kOne{kFullHd};
const std::vector<TRepMonitor> kTwo{kFullHd, kRightOfIt};
// The system lists the secondary monitor first.
const std::vector<TRepMonitor> kTwoSecondaryFirst{{{0, 0, 1920, 1080}, false},
                                                  {{1920, 0, 1280, 1024}, true}};

// The main window as designed, before any placement.
const TRepWindow kDesigned{{100, 100, 506, 381}, WS::wsNormal, true};

// Takes left, top, width, height in reading order, but builds the struct in its own field order:
// ShowCmd, Top, Left, Width, Height, Monitor.
TRepStoredPosition Stored(int32_t left, int32_t top, int32_t width, int32_t height,
                          int32_t monitor = 0, int32_t show_cmd = 0) {
  return TRepStoredPosition{show_cmd, top, left, width, height, monitor};
}

// One Place scenario: the monitors, the stored values, the window before placing, the
// AllowMaximized setting, and the expected result and Monitor.
struct PlaceCase {
  const char* name;
  std::vector<TRepMonitor> monitors;
  TRepStoredPosition stored;
  TRepWindow window;
  bool allow_maximized;
  TRepWindow expected;
  TReposMonitor expected_monitor;
};

class PlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// A stored Monitor of 0 picks the monitor flagged primary, wherever it is listed. A value with no
// matching monitor, such as 7, or 1 with one monitor, falls back to primary rules. A negative left
// or top on the primary keeps the designed edge, while the secondary keeps a negative top.
TEST_P(PlaceTest, GivesTheExpectedPlacement) {
  const PlaceCase& c = GetParam();
  test::TempDir dir;
  Registry registry(dir / "user.reg");
  TRePosApp repos(registry);
  repos.AllowMaximized = c.allow_maximized;
  // Starting from secondary means a Place that left Monitor untouched would fail every case that
  // expects primary.
  repos.Monitor = rposSecondary;  // every case must set it
  const TRepWindow placed = repos.Place(c.stored, c.window, c.monitors);
  EXPECT_EQ(placed.Bounds.Left, c.expected.Bounds.Left);
  EXPECT_EQ(placed.Bounds.Top, c.expected.Bounds.Top);
  EXPECT_EQ(placed.Bounds.Width, c.expected.Bounds.Width);
  EXPECT_EQ(placed.Bounds.Height, c.expected.Bounds.Height);
  EXPECT_EQ(placed.State, c.expected.State);
  EXPECT_EQ(repos.Monitor, c.expected_monitor);
}

// Fixed-border cases keep the window's own 506x381 over the stored size, and pull-back uses it.
// One monitor gives 1920-506 = 1414 and 1080-381 = 699; with the secondary it is 3200-506 = 2694
// and 1024-381 = 643.
const TRepWindow kFixedBorder{{100, 100, 506, 381}, WS::wsNormal, false};

// Centring on the primary gives left (1920-506)/2 = 707 and top (1080-381)/2 = 349, halves
// dropped. Left 1800 with width 500 overruns 1920 and becomes 1420. Width 3000 would go negative
// and stops at 0. With two monitors the right limit is 3200, so left 3000 becomes 2700 and top 800
// becomes 1024-400 = 624. A secondary left of -5000 centres on it: 1920+(1280-500)/2 = 2310.
INSTANTIATE_TEST_SUITE_P(
    Placement, PlaceTest,
    ::testing::Values(
        // Nothing stored: centred on the primary monitor in the designed size.
        PlaceCase{"FirstStartCentres",
                  kOne,
                  TRepStoredPosition{},
                  kDesigned,
                  false,
                  {{707, 349, 506, 381}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"OneMissingValueCentres",
                  kOne,
                  Stored(300, 200, -1, 400),
                  kDesigned,
                  false,
                  {{707, 349, 506, 381}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"CentresOnThePrimaryWhenListedSecond",
                  kTwoSecondaryFirst,
                  TRepStoredPosition{},
                  kDesigned,
                  false,
                  {{1920 + 387, 321, 506, 381}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"StoredPlacementApplied",
                  kOne,
                  Stored(300, 200, 600, 450),
                  kDesigned,
                  false,
                  {{300, 200, 600, 450}, WS::wsNormal, true},
                  rposPrimary},
        // Off the right edge: pulled back so the whole width fits.
        PlaceCase{"RightEdgePulledBack",
                  kOne,
                  Stored(1800, 100, 500, 400),
                  kDesigned,
                  false,
                  {{1420, 100, 500, 400}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"BottomEdgePulledBack",
                  kOne,
                  Stored(100, 900, 500, 400),
                  kDesigned,
                  false,
                  {{100, 680, 500, 400}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"FarOffScreenPulledBack",
                  kOne,
                  Stored(40000, 30000, 500, 400),
                  kDesigned,
                  false,
                  {{1420, 680, 500, 400}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"WiderThanTheScreenStopsAtItsLeft",
                  kOne,
                  Stored(100, 100, 3000, 400),
                  kDesigned,
                  false,
                  {{0, 100, 3000, 400}, WS::wsNormal, true},
                  rposPrimary},
        // Negative values on the primary monitor keep the designed edge.
        PlaceCase{"NegativeTopKeepsDesignedTop",
                  kOne,
                  Stored(300, -20, 600, 450),
                  kDesigned,
                  false,
                  {{300, 100, 600, 450}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"NegativeLeftKeepsDesignedLeft",
                  kOne,
                  Stored(-300, 200, 600, 450),
                  kDesigned,
                  false,
                  {{100, 200, 600, 450}, WS::wsNormal, true},
                  rposPrimary},
        // A secondary monitor that is gone: primary rules, Monitor back to primary.
        PlaceCase{"SecondaryMissingFallsBack",
                  kOne,
                  Stored(-50, 200, 600, 450, 1),
                  kDesigned,
                  false,
                  {{100, 200, 600, 450}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"SecondaryMissingPullsBack",
                  kOne,
                  Stored(2500, 200, 600, 450, 1),
                  kDesigned,
                  false,
                  {{1320, 200, 600, 450}, WS::wsNormal, true},
                  rposPrimary},
        // Two monitors: the right limit is the secondary's right edge.
        PlaceCase{"OnTheSecondary",
                  kTwo,
                  Stored(2000, 100, 600, 450, 1),
                  kDesigned,
                  false,
                  {{2000, 100, 600, 450}, WS::wsNormal, true},
                  rposSecondary},
        PlaceCase{"SecondaryRightEdgePulledBack",
                  kTwo,
                  Stored(3000, 800, 500, 400, 1),
                  kDesigned,
                  false,
                  {{2700, 624, 500, 400}, WS::wsNormal, true},
                  rposSecondary},
        PlaceCase{"SecondaryKeepsNegativeTop",
                  kTwo,
                  Stored(2000, -10, 600, 450, 1),
                  kDesigned,
                  false,
                  {{2000, -10, 600, 450}, WS::wsNormal, true},
                  rposSecondary},
        PlaceCase{"SecondaryOnNoMonitorCentresOnIt",
                  kTwo,
                  Stored(-5000, 100, 500, 400, 1),
                  kDesigned,
                  false,
                  {{2310, 312, 500, 400}, WS::wsNormal, true},
                  rposSecondary},
        PlaceCase{"PrimaryListedSecondIsChosenForZero",
                  kTwoSecondaryFirst,
                  Stored(3000, 100, 500, 400, 0),
                  kDesigned,
                  false,
                  {{2700, 100, 500, 400}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"UnknownMonitorValueGivesMonitorZero",
                  kTwo,
                  Stored(-40, 100, 500, 400, 7),
                  kDesigned,
                  false,
                  {{100, 100, 500, 400}, WS::wsNormal, true},
                  rposPrimary},
        // A fixed border keeps its size but is still kept on screen.
        PlaceCase{"FixedBorderKeepsSize",
                  kOne,
                  Stored(300, 200, 900, 700),
                  kFixedBorder,
                  false,
                  {{300, 200, 506, 381}, WS::wsNormal, false},
                  rposPrimary},
        PlaceCase{"FixedBorderOffScreenOneMonitor",
                  kOne,
                  Stored(5000, 5000, 900, 700),
                  kFixedBorder,
                  false,
                  {{1414, 699, 506, 381}, WS::wsNormal, false},
                  rposPrimary},
        PlaceCase{"FixedBorderOffScreenTwoMonitors",
                  kTwo,
                  Stored(5000, 5000, 900, 700, 1),
                  kFixedBorder,
                  false,
                  {{2694, 643, 506, 381}, WS::wsNormal, false},
                  rposSecondary},
        // A stored size of zero is no size: the current one is kept, on screen.
        PlaceCase{"ZeroSizeKeepsCurrentSize",
                  kOne,
                  Stored(1800, 1000, 0, 0),
                  kDesigned,
                  false,
                  {{1414, 699, 506, 381}, WS::wsNormal, true},
                  rposPrimary},
        // Maximized only with AllowMaximized.
        PlaceCase{"ShowCmdIgnoredWithoutAllowMaximized",
                  kOne,
                  Stored(300, 200, 600, 450, 0, 1),
                  kDesigned,
                  false,
                  {{300, 200, 600, 450}, WS::wsNormal, true},
                  rposPrimary},
        PlaceCase{"ShowCmdMaximizesWhenAllowed",
                  kOne,
                  Stored(300, 200, 600, 450, 0, 1),
                  kDesigned,
                  true,
                  {{300, 200, 600, 450}, WS::wsMaximized, true},
                  rposPrimary}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// One ToStore scenario; writes says whether any values are expected.
struct SaveCase {
  const char* name;
  TRepWindow window;
  bool allow_maximized;
  bool writes;
  TRepStoredPosition expected;
};

class ToStoreTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ToStoreTest, WritesWhatTheStateAllows) {
  const SaveCase& c = GetParam();
  test::TempDir dir;
  Registry registry(dir / "user.reg");
  TRePosApp repos(registry);
  repos.AllowMaximized = c.allow_maximized;
  // Every case uses both monitors, so Monitor in the result shows which one the window was
  // assigned to.
  const std::optional<TRepStoredPosition> values = repos.ToStore(c.window, kTwo);
  ASSERT_EQ(values.has_value(), c.writes);
  if (values) {
    EXPECT_EQ(*values, c.expected);
  }
}

// A window spanning 1700 to 2300 lies mostly right of 1920 and is stored as monitor 1. Minimized
// gives nothing to store, and so does maximized without AllowMaximized. With AllowMaximized, only
// ShowCmd 1 is set and every bound stays -1.
INSTANTIATE_TEST_SUITE_P(
    Placement, ToStoreTest,
    ::testing::Values(
        SaveCase{"NormalOnPrimary",
                 {{300, 200, 600, 450}, WS::wsNormal, true},
                 false,
                 true,
                 Stored(300, 200, 600, 450, 0, 0)},
        SaveCase{"NormalOnSecondary",
                 {{2000, 100, 600, 450}, WS::wsNormal, true},
                 false,
                 true,
                 Stored(2000, 100, 600, 450, 1, 0)},
        SaveCase{"MostlyOnSecondary",
                 {{1700, 100, 600, 450}, WS::wsNormal, true},
                 false,
                 true,
                 Stored(1700, 100, 600, 450, 1, 0)},
        SaveCase{"Minimized", {{300, 200, 600, 450}, WS::wsMinimized, true}, true, false, {}},
        SaveCase{
            "MaximizedNotAllowed", {{0, 0, 1920, 1080}, WS::wsMaximized, true}, false, false, {}},
        SaveCase{"MaximizedAllowedOnlyShowCmd",
                 {{0, 0, 1920, 1080}, WS::wsMaximized, true},
                 true,
                 true,
                 TRepStoredPosition{1, -1, -1, -1, -1, 0}}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// Both file stores: what SavePosition writes, RestorePosition reads back.
enum class Store { Registry, Ini };

// Runs each round trip once against the registry file and once against an INI file.
class StoreRoundTrip : public ::testing::TestWithParam<Store> {
 protected:
  // Members are built in declaration order: dir_, then registry_ inside it, then repos_ on that
  // registry. Reordering the declarations would hand a member an object not yet built.
  StoreRoundTrip() : registry_(dir_ / "user.reg"), repos_(registry_) {
    // For the INI store, InifileName is a file path; for the registry, a key path. ini() is passed
    // to every call so it picks the matching store.
    if (GetParam() == Store::Ini) {
      repos_.InifileName = (dir_ / "place.ini").string();
    } else {
      repos_.InifileName = "\\Software\\Velmora Software\\LinkKeeper\\";
    }
  }
  bool ini() const { return GetParam() == Store::Ini; }

  test::TempDir dir_;
  Registry registry_;
  TRePosApp repos_;
};

TEST_P(StoreRoundTrip, SavedPlacementIsRestored) {
  repos_.SavePosition(ini(), {{2000, 100, 600, 450}, WS::wsNormal, true}, kTwo);
  // x 2000 lies on the secondary of kTwo, so Monitor is stored as 1.
  EXPECT_EQ(repos_.ReadStored(ini(), false, nullptr), Stored(2000, 100, 600, 450, 1, 0));
  const TRepWindow placed = repos_.RestorePosition(ini(), false, nullptr, kDesigned, kTwo);
  EXPECT_EQ(placed, (TRepWindow{{2000, 100, 600, 450}, WS::wsNormal, true}));
  // RestorePosition updates Monitor the same way Place does.
  EXPECT_EQ(repos_.Monitor, rposSecondary);
}

TEST_P(StoreRoundTrip, NothingStoredGivesDefaults) {
  // With nothing stored, reading gives the default-constructed value, the same as an empty stream.
  EXPECT_EQ(repos_.ReadStored(ini(), false, nullptr), TRepStoredPosition{});
}

TEST_P(StoreRoundTrip, MaximizedOrMinimizedAtExitKeepsThePreviousPlacement) {
  repos_.SavePosition(ini(), {{300, 200, 600, 450}, WS::wsNormal, true}, kOne);
  repos_.SavePosition(ini(), {{0, 0, 1920, 1080}, WS::wsMaximized, true}, kOne);
  repos_.SavePosition(ini(), {{10, 10, 100, 100}, WS::wsMinimized, true}, kOne);
  // The maximized and minimized saves write nothing, so the first save's values survive.
  EXPECT_EQ(repos_.ReadStored(ini(), false, nullptr), Stored(300, 200, 600, 450, 0, 0));
}

TEST_P(StoreRoundTrip, MaximizedWithAllowMaximizedWritesOnlyShowCmd) {
  repos_.AllowMaximized = true;
  repos_.SavePosition(ini(), {{300, 200, 600, 450}, WS::wsNormal, true}, kOne);
  repos_.SavePosition(ini(), {{0, 0, 1920, 1080}, WS::wsMaximized, true}, kOne);
  // Only ShowCmd changes: SavePosition skips the -1 bounds that ToStore gives for a maximized
  // window, so the earlier bounds stay.
  EXPECT_EQ(repos_.ReadStored(ini(), false, nullptr), Stored(300, 200, 600, 450, 0, 1));
  const TRepWindow placed = repos_.RestorePosition(ini(), false, nullptr, kDesigned, kOne);
  EXPECT_EQ(placed.State, WS::wsMaximized);
}

TEST_P(StoreRoundTrip, OwnValueNamesAreUsed) {
  repos_.LeftName = "X";
  repos_.TopName = "Y";
  repos_.SectionName = "Place";
  repos_.SavePosition(ini(), {{300, 200, 600, 450}, WS::wsNormal, true}, kOne);
  // The custom names are used both to write and to read.
  EXPECT_EQ(repos_.ReadStored(ini(), false, nullptr), Stored(300, 200, 600, 450));
  repos_.LeftName = "Left";
  // Left was stored under "X", so reading under "Left" finds nothing and gives -1.
  EXPECT_EQ(repos_.ReadStored(ini(), false, nullptr).Left, -1);
}

INSTANTIATE_TEST_SUITE_P(Placement, StoreRoundTrip, ::testing::Values(Store::Registry, Store::Ini),
                         [](const ::testing::TestParamInfo<Store>& info) {
                           return info.param == Store::Ini ? "Ini" : "Registry";
                         });

TEST(RePosRegistry, ASaveRewritesTheSettingsFileOnce) {
  test::TempDir dir;
  Registry registry(dir / "user.reg");
  TRePosApp repos(registry);
  // FileRewrites counts how often user.reg is rewritten; one rewrite for six values means the save
  // writes them as one batch.
  test::FileRewrites rewrites(dir / "user.reg");
  ASSERT_TRUE(rewrites.Watching());
  repos.SavePosition(false, {{300, 200, 600, 450}, WS::wsNormal, true}, kOne);
  EXPECT_EQ(rewrites.Count(), 1);
  // With no InifileName the default key path is used, and the value names appear in struct field
  // order.
  EXPECT_EQ(Registry(dir / "user.reg").ValueNames("Software\\My Application\\WindowPosition"),
            (std::vector<std::string>{"ShowCmd", "Top", "Left", "Width", "Height", "Monitor"}));
}

TEST(RePosRegistry, ValuesLiveAsDecimalTextUnderWindowPosition) {
  test::TempDir dir;
  Registry registry(dir / "user.reg");
  TRePosApp repos(registry);
  repos.InifileName = "\\Software\\Velmora Software\\LinkKeeper\\";
  repos.SavePosition(false, {{1420, -5, 500, 400}, WS::wsNormal, true}, kOne);

  // Reads the raw values back through TTheRegIniFile, so the stored text form itself is checked,
  // including a negative number.
  TTheRegIniFile store(registry);
  store.Area = "\\Software\\Velmora Software\\LinkKeeper\\";
  store.Section = "WindowPosition";
  EXPECT_EQ(store.ReadString("ShowCmd", "?"), "0");
  EXPECT_EQ(store.ReadString("Left", "?"), "1420");
  EXPECT_EQ(store.ReadString("Top", "?"), "-5");
  EXPECT_EQ(store.ReadString("Width", "?"), "500");
  EXPECT_EQ(store.ReadString("Height", "?"), "400");
  EXPECT_EQ(store.ReadString("Monitor", "?"), "0");
}

TEST(RePosRegistry, ValueThatIsNoNumberReadsAsItsDefault) {
  test::TempDir dir;
  Registry registry(dir / "user.reg");
  TTheRegIniFile store(registry);
  store.Area = "\\Software\\My Application";
  store.Section = "WindowPosition";
  // "12px" and "x" are not numbers; ShowCmd is never written.
  store.WriteString("Left", "12px");
  store.WriteString("Top", "200");
  store.WriteString("Width", "600");
  store.WriteString("Height", "450");
  store.WriteString("Monitor", "x");

  TRePosApp repos(registry);  // no InifileName: the default key path
  // Left reads as -1, Monitor falls back to 0, and the missing ShowCmd reads as 0.
  EXPECT_EQ(repos.ReadStored(false, false, nullptr), Stored(-1, 200, 600, 450, 0, 0));
  // Left missing: the window is centred.
  EXPECT_EQ(repos.RestorePosition(false, false, nullptr, kDesigned, kOne).Bounds.Left, 707);
}

TEST(RePosIni, OtherSectionsAndKeysSurviveAndSectionsMatchIgnoringCase) {
  test::TempDir dir;
  // The file has CRLF line endings, a comment, another section with its own Left, and a lowercase
  // "windowposition" section.
  const fs::path file = dir.write(
      "app.ini", "; settings\r\n[Other]\r\nLeft=5\r\n\r\n[windowposition]\r\nKeep=me\r\n");
  Registry registry(dir / "user.reg");
  TRePosApp repos(registry);
  repos.InifileName = file.string();
  repos.SavePosition(true, {{300, 200, 600, 450}, WS::wsNormal, true}, kOne);

  const std::string text = test::TempDir::read(file);
  EXPECT_NE(text.find("[Other]\r\nLeft=5\r\n"), std::string::npos) << text;
  // New keys go after the existing "Keep=me" inside the lowercase section, with CRLF endings and
  // in struct field order.
  EXPECT_NE(text.find("[windowposition]\r\nKeep=me\r\nShowCmd=0\r\nTop=200\r\nLeft=300\r\n"),
            std::string::npos)
      << text;
  // No second section is added under the canonical spelling.
  EXPECT_EQ(text.find("[WindowPosition]"), std::string::npos) << text;
  EXPECT_EQ(repos.ReadStored(true, false, nullptr), Stored(300, 200, 600, 450));
}

TEST(RePosIni, BlanksAroundValuesAndBadNumbers) {
  test::TempDir dir;
  const fs::path file = dir.write(
      "app.ini", "[WindowPosition]\nLeft = 300 \nTop=abc\nWidth=600\nHeight=+450\nShowCmd=1\n");
  Registry registry(dir / "user.reg");
  TRePosApp repos(registry);
  repos.InifileName = file.string();
  // " 300 " is trimmed to 300, "abc" reads as -1, "+450" as 450, and the missing Monitor as 0.
  EXPECT_EQ(repos.ReadStored(true, false, nullptr), Stored(300, -1, 600, 450, 0, 1));
}

TEST(RePosIni, DefaultFileIsTheProgramPathWithIni) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  // The expected default is a fixed file name in the folder of the running test executable.
  EXPECT_EQ(TRePosApp::DefaultIniFileName(),
            (exe.parent_path() / "lk_tests_placement.ini").string());
}

TEST(RePosStream, RoundTripsWithMonitorByte) {
  std::stringstream stream;
  TRePosApp::WriteStream(stream, Stored(2000, -10, 600, 450, 1, 1));
  // 21 bytes: five 4-byte values plus one monitor byte.
  EXPECT_EQ(stream.str().size(), 21u);
  EXPECT_EQ(TRePosApp::ReadStream(stream), Stored(2000, -10, 600, 450, 1, 1));
}

TEST(RePosStream, LittleEndianOrderShowCmdTopLeftHeightWidth) {
  // Twenty bytes hold exactly the five 4-byte little-endian values in the order the test name
  // lists; Stored takes them back in its own left, top, width, height order.
  const std::string bytes("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\x01\0\0\xFF\xFF\xFF\xFF", 20);
  std::istringstream in(bytes);
  // No monitor byte: primary.
  EXPECT_EQ(TRePosApp::ReadStream(in), Stored(3, 2, -1, 0x104, 0, 1));
}

TEST(RePosStream, ShortOrEmptyStreamGivesDefaults) {
  // Sizes 0, 1 and 19 all fall short of the 20 bytes the five values need, so no partial record is
  // used.
  for (size_t size : {0u, 1u, 19u}) {
    std::istringstream in(std::string(size, '\x05'));
    EXPECT_EQ(TRePosApp::ReadStream(in), TRepStoredPosition{}) << size;
  }
}

TEST(RePosStream, StreamIsUsedOnlyWhenGiven) {
  test::TempDir dir;
  Registry registry(dir / "user.reg");
  TRePosApp repos(registry);
  repos.SavePosition(false, {{300, 200, 600, 450}, WS::wsNormal, true}, kOne);
  std::stringstream stream;
  TRePosApp::WriteStream(stream, Stored(400, 300, 700, 500));
  // With the second argument true and a stream given, the stream's values are used instead of the
  // registry values saved above.
  EXPECT_EQ(repos.RestorePosition(false, true, &stream, kDesigned, kOne).Bounds,
            (TRepRect{400, 300, 700, 500}));
  // No stream object: the registry.
  EXPECT_EQ(repos.RestorePosition(false, true, nullptr, kDesigned, kOne).Bounds,
            (TRepRect{300, 200, 600, 450}));
}

}  // namespace
}  // namespace lk
