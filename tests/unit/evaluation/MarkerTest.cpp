/*
 * Table tests for the page-evaluation text helpers. FindMarker finds a marker, which may carry
 * {startpos=...} and {n} prefixes, and returns the text after it. FirstTerminator gives the
 * position where a value ends. CleanValue strips padding and entities, and EscapeForTrace makes a
 * string printable for a log. Each row is one input with its expected output, and named rows
 * supply the test name.
 */
#include <gtest/gtest.h>

#include "engine/PageEvaluation.h"

namespace lk {
namespace {

// One FindMarker row: name becomes the test name, and found and rest are the expected Found flag
// and the text left after the match, empty when nothing matched.
struct MarkerCase {
  std::string name;
  std::string marker;
  std::string text;
  bool found;
  std::string rest;
};

class FindMarkerTable : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FindMarkerTable, FindsAndCuts) {
  const auto& c = GetParam();
  const TMarkerMatch m = FindMarker(c.marker, c.text);
  EXPECT_EQ(m.Found, c.found);
  // A failed match must leave Rest empty, not keep part of the text.
  EXPECT_EQ(std::string(m.Rest), c.rest);
}

// Prefix traces: {2}v= on v=1;v=2;v=3 cuts after the second v=, leaving 2;v=3. {startpos=B}{2}v=
// first moves past B and then counts, so v=0 before the anchor is never counted. A brace without
// its closing brace is matched literally, with case ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindMarkerTable,
    ::testing::Values(
        MarkerCase{"Plain", "IP:", "xIP:1.2.3.4<", true, "1.2.3.4<"},
        MarkerCase{"IgnoresCase", "ip:", "IP:5", true, "5"},
        MarkerCase{"Missing", "abc", "xyz", false, ""},
        MarkerCase{"EmptyNeverMatches", "", "abc", false, ""},
        MarkerCase{"SecondOccurrence", "{2}v=", "v=1;v=2;v=3", true, "2;v=3"},
        MarkerCase{"CountZeroGivesSearchStart", "{0}v=", "aav=1", true, "aav=1"},
        MarkerCase{"NegativeCountLikeZero", "{-3}v=", "aav=1", true, "aav=1"},
        MarkerCase{"InvalidCountIsOne", "{x}v=", "v=1;v=2", true, "1;v=2"},
        MarkerCase{"CountWithTrailingJunkIsOne", "{2a}v=", "v=1;v=2", true, "1;v=2"},
        // Past the last occurrence each round drops length - 1 characters.
        MarkerCase{"CountBeyondOccurrences", "{3}ab", "ab1ab2xyz", true, "xyz"},
        MarkerCase{"CountMarkerAbsent", "{2}zz", "abc", false, ""},
        MarkerCase{"StartPosSkipsEarlierValue", "{startpos=WAN}IP=", "IP=1;WAN:IP=2;", true, "2;"},
        MarkerCase{"StartPosAnchorMissingSearchesAll", "{startpos=DSL}IP=", "IP=1;WAN:IP=2;", true,
                   "1;WAN:IP=2;"},
        MarkerCase{"StartPosAnchorCaseIgnored", "{startpos=wan}IP=", "IP=1;WAN:IP=2;", true, "2;"},
        MarkerCase{"StartPosAndCount", "{startpos=B}{2}v=", "v=0;B;v=1;v=2;", true, "2;"},
        MarkerCase{"MarkerBeforeAnchorOnly", "{startpos=B}v=", "v=0;B;", false, ""},
        MarkerCase{"BraceWithoutCloseStaysInMarker", "{abc", "x{ABCy", true, "y"},
        MarkerCase{"StartPosWithoutClose", "{startpos=ab", "{startpos=abX", true, "X"}),
    [](const auto& info) { return info.param.name; });

// Trace for {3}abc on abcabcXYZ1234: two real matches leave XYZ1234, and the third round finds
// none and drops two characters (length - 1), leaving Z1234. With 100000 a's and marker a, each
// match eats one character, so the text is used up long before 2147483647 rounds and Rest ends
// empty.
TEST(FindMarker, HugeCountEndsAtOnce) {
  // A count far beyond the text must neither hang nor run past the text.
  const std::string text(100000, 'a');
  const TMarkerMatch one = FindMarker("{2147483647}a", text);
  EXPECT_TRUE(one.Found);
  EXPECT_EQ(one.Rest, "");
  const TMarkerMatch two = FindMarker("{2147483647}ab", "ab" + text);
  EXPECT_TRUE(two.Found);
  EXPECT_EQ(two.Rest, "");
  const TMarkerMatch three = FindMarker("{3}abc", "abcabcXYZ1234");
  EXPECT_TRUE(three.Found);
  EXPECT_EQ(three.Rest, "Z1234");
}

// position is 1-based, the character index plus one, and 0 when none of <, ; or ') occurs. For
// example, abc<d;e') has < at index 3, so the expected position is 4.
struct TerminatorCase {
  std::string text;
  size_t position;
};

class FirstTerminatorTable : public ::testing::TestWithParam<TerminatorCase> {};

TEST_P(FirstTerminatorTable, Positions) {
  EXPECT_EQ(FirstTerminator(GetParam().text), GetParam().position) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstTerminatorTable,
    ::testing::Values(TerminatorCase{"abc<d;e')", 4},  // all three: earliest
                      TerminatorCase{"a;b')c<", 2},    // all three: earliest
                      TerminatorCase{"a')b;c<", 2},    // all three: earliest
                      TerminatorCase{"1;2<", 4},       // no "')": "<" wins though later
                      TerminatorCase{"x')y;", 5},      // no "<": ";" wins though later
                      TerminatorCase{"x')", 2}, TerminatorCase{"x;", 2}, TerminatorCase{"none", 0},
                      TerminatorCase{"", 0}));

struct CleanCase {
  std::string text;
  std::string clean;
};

class CleanValueTable : public ::testing::TestWithParam<CleanCase> {};

// &nbsp; in any case, with or without its semicolon, and #32; both become spaces. Spaces, tabs and
// control bytes at both ends are trimmed, so two &nbsp; alone end empty.
TEST_P(CleanValueTable, Cleans) { EXPECT_EQ(CleanValue(GetParam().text), GetParam().clean); }

INSTANTIATE_TEST_SUITE_P(Cases, CleanValueTable,
                         ::testing::Values(CleanCase{"&nbsp;1.2.3.4&nbsp;", "1.2.3.4"},
                                           CleanCase{"&NBSP;x&nbspy", "x y"},
                                           CleanCase{"a#32;b", "a b"}, CleanCase{" \t x \x01", "x"},
                                           CleanCase{"&nbsp;&nbsp;", ""}));

struct EscapeCase {
  std::string text;
  std::string escaped;
};

class EscapeForTraceTable : public ::testing::TestWithParam<EscapeCase> {};

// Tab, CR and LF become two-character escapes. Spaces are removed in pairs, so three spaces leave
// one, while single spaces beside a tab stay.
TEST_P(EscapeForTraceTable, Escapes) {
  EXPECT_EQ(EscapeForTrace(GetParam().text), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeForTraceTable,
                         ::testing::Values(EscapeCase{"a\tb", "a\\tb"},
                                           EscapeCase{"l1\r\nl2\n", "l1\\r\\nl2\\n"},
                                           EscapeCase{"a    b", "ab"},  // even run vanishes
                                           EscapeCase{"a   b", "a b"},  // odd run: one space
                                           EscapeCase{"a b  c", "a bc"}, EscapeCase{"  ", ""},
                                           EscapeCase{" x ", " x "},
                                           EscapeCase{"a \t b", "a \\t b"}));

}  // namespace
}  // namespace lk
