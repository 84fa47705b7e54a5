// Grid rows from the three status lists.
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "shell/TStatusLists.h"

namespace lk::test {
namespace {

using Lines = std::optional<std::vector<std::string>>;

// Each list is optional. Both nullopt and an empty vector should give the single empty row, as the
// first two cases check.
struct GridCase {
  const char* name;
  Lines l1, l2, l3;
  bool online;
  std::vector<TGridRow> rows;
};

class GridRowsTest : public ::testing::TestWithParam<GridCase> {};

// TStatusLists is tested directly here, without a controller or view.
TEST_P(GridRowsTest, RowsFollowTheLines) {
  const GridCase& c = GetParam();
  TStatusLists lists;
  lists.SetStatusList1(c.l1);
  lists.SetStatusList2(c.l2);
  lists.SetStatusList3(c.l3);
  EXPECT_EQ(lists.GridRows(c.online), c.rows);
}

// A line splits at its first '=', so "Firmware=1.2=beta" shows "1.2=beta". When offline, the names
// stay and each value becomes "---". Names are compared ignoring case: "SPEED" keeps its own label
// but shows Speed's first value, 100. A line without '=' gives ":" and an empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridRowsTest,
    ::testing::Values(
        GridCase{"NoLists", std::nullopt, std::nullopt, std::nullopt, true, {{"", ""}}},
        GridCase{"EmptyLists",
                 Lines(std::vector<std::string>{}),
                 Lines(std::vector<std::string>{}),
                 Lines(std::vector<std::string>{}),
                 true,
                 {{"", ""}}},
        GridCase{"Online",
                 Lines{{"Down=16000", "Up=1024"}},
                 std::nullopt,
                 Lines{{"Firmware=1.2=beta"}},
                 true,
                 {{"Down:", "16000"}, {"Up:", "1024"}, {"Firmware:", "1.2=beta"}}},
        GridCase{"OfflineKeepsNames",
                 Lines{{"Down=16000"}},
                 Lines{{"Up=1024"}},
                 std::nullopt,
                 false,
                 {{"Down:", "---"}, {"Up:", "---"}}},
        GridCase{"DuplicateNamesShowTheFirstValue",
                 Lines{{"Speed=100"}},
                 Lines{{"SPEED=5", "Other=x"}},
                 std::nullopt,
                 true,
                 {{"Speed:", "100"}, {"SPEED:", "100"}, {"Other:", "x"}}},
        GridCase{"MalformedLine",
                 Lines{{"no separator", "A=1"}},
                 std::nullopt,
                 std::nullopt,
                 true,
                 {{":", ""}, {"A:", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every line, the last included, ends in CRLF. nullopt empties the text. Lines() turns a key list
// back into name=value lines.
TEST(StatusListsTest, TextsEndEveryLineWithCrLfAndNoneEmptiesThem) {
  TStatusLists lists;
  lists.SetStatusList2(std::vector<std::string>{"a=1", "b=2"});
  EXPECT_EQ(lists.StatusText2(), "a=1\r\nb=2\r\n");
  lists.SetStatusList2(std::nullopt);
  EXPECT_EQ(lists.StatusText2(), "");
  TKeyList keys;
  keys.SetValue("x", "1");
  keys.SetValue("y", "2");
  EXPECT_EQ(TStatusLists::Lines(keys), (std::vector<std::string>{"x=1", "y=2"}));
}

// Setting a list to nullopt resets the grid to one empty row at once. RefreshGrid then rebuilds it
// from the lists that remain.
TEST_F(ControllerTest, ListWithoutValuesResetsTheGridAndCycleEndRebuildsIt) {
  Start(Cfg());
  ctl_->ShowState(true, "192.0.2.1");
  ctl_->SetStatusList1(std::vector<std::string>{"A=1"});
  ctl_->SetStatusList2(std::vector<std::string>{"B=2"});
  ctl_->RefreshGrid();
  EXPECT_EQ(view_.grid, (std::vector<TGridRow>{{"A:", "1"}, {"B:", "2"}}));
  ctl_->SetStatusList1(std::nullopt);
  EXPECT_EQ(view_.grid, (std::vector<TGridRow>{{"", ""}}));
  ctl_->RefreshGrid();
  EXPECT_EQ(view_.grid, (std::vector<TGridRow>{{"B:", "2"}}));
}

}  // namespace
}  // namespace lk::test
