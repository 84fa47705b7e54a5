/*
 * Checks the text helpers against tables of inputs and expected results: PosText's 1-based,
 * case-folding search, ReplaceText with its replace-all and ignore-case flags, line-break removal,
 * splitting on a separator, and trimming. Each table row runs as its own parameterized test. A
 * seeded random test compares PosText on long texts with ansi::LowerCase followed by
 * std::string::find, so both must fold exactly the same characters.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/TextUtils.h"
#include "platform/Ansi.h"

namespace lk {
namespace {

// One search case. The expected position is 1-based, and 0 means no match, as with an empty
// pattern, empty text or a pattern longer than the text.
struct PosCase {
  std::string pattern;
  std::string text;
  size_t position;
};

class PosTextTable : public ::testing::TestWithParam<PosCase> {};

TEST_P(PosTextTable, FindsFirstOccurrenceIgnoringCase) {
  const auto& c = GetParam();
  EXPECT_EQ(PosText(c.pattern, c.text), c.position) << c.pattern << " in " << c.text;
}

// Folding joins only letter pairs, so other bytes must match exactly. The last row puts quote and
// bracket characters in the pattern: "')" starts at the second character of "a')b", so the result
// is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosTextTable,
    ::testing::Values(PosCase{"ABC", "xxabcxx", 3}, PosCase{"abc", "ABC", 1},
                      PosCase{"b", "abcb", 2}, PosCase{"", "abc", 0}, PosCase{"", "", 0},
                      PosCase{"x", "", 0}, PosCase{"abcd", "abc", 0},
                      PosCase{"\xC4", "stra\xE4", 5},               // A umlaut vs a umlaut
                      PosCase{"\xE4\xF6\xFC", "x\xC4\xD6\xDC", 2},  // umlauts both ways
                      PosCase{"\xFF", "\x9F", 1},                   // Y diaeresis pair
                      PosCase{"\xD7", "\xF7", 0},                   // times/divide are no letters
                      PosCase{"[", "{", 0}, PosCase{"@", "`", 0},   // 0x20 apart, no letters
                      PosCase{"')", "a')b", 2}));

TEST(PosText, LongTextsAgreeWithAPlainFoldedSearch) {
  // The long-text path must give the same answers as a plain search over folded text.
  std::mt19937 rng(7);
  // Ten characters: ASCII letter pairs, punctuation, and one high-byte pair that folds together,
  // so random texts mix folded and unfolded bytes.
  const std::string alphabet = "aAbB<;')\xE4\xC4";
  auto random = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  // Texts are 300 to 999 bytes long. Odd rounds cut the pattern from the text at an offset below
  // 250 with a length of 4 to 11, so it always occurs. Even rounds draw 4 to 6 random bytes, which
  // may be absent.
  for (int round = 0; round < 400; ++round) {
    const std::string text = random(300 + rng() % 700);
    const std::string pattern =
        round % 2 ? text.substr(rng() % 250, 4 + rng() % 8) : random(4 + rng() % 3);
    // find is 0-based and returns npos for no match. The check maps that to PosText's 1-based
    // result, with 0 for none.
    const size_t expected = ansi::LowerCase(text).find(ansi::LowerCase(pattern));
    EXPECT_EQ(PosText(pattern, text), expected == std::string::npos ? 0 : expected + 1) << pattern;
  }
}

struct ReplaceCase {
  std::string text, oldPattern, newText;
  TReplaceFlags flags;
  std::string expected;
};

class ReplaceTextTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTextTable, Replaces) {
  const auto& c = GetParam();
  EXPECT_EQ(ReplaceText(c.text, c.oldPattern, c.newText, c.flags), c.expected);
}

// Matching scans from the left and resumes after each replaced stretch. In "aaa", the match at 0
// is replaced and the leftover "a" cannot match "aa", which gives "ba". Without rfReplaceAll only
// the first match changes, and without rfIgnoreCase the comparison is exact. An empty pattern or
// empty text leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTextTable,
    ::testing::Values(
        ReplaceCase{"aaa", "aa", "b", rfReplaceAll, "ba"},  // non-overlapping from the left
        ReplaceCase{"a-a-a", "a", "x", rfNone, "x-a-a"},
        ReplaceCase{"a-a-a", "a", "x", rfReplaceAll, "x-x-x"},
        ReplaceCase{"aa", "a", "aa", rfReplaceAll, "aaaa"},  // replaced text not searched again
        ReplaceCase{"Hello HELLO", "hello", "x", rfReplaceAll | rfIgnoreCase, "x x"},
        ReplaceCase{"Hello HELLO", "hello", "x", rfReplaceAll, "Hello HELLO"},
        ReplaceCase{"%Password%", "%PASSWORD%", "pw", rfIgnoreCase, "pw"},
        ReplaceCase{"abc", "", "x", rfReplaceAll, "abc"},
        ReplaceCase{"", "a", "x", rfReplaceAll, ""},
        ReplaceCase{"\xC4rger", "\xE4", "ae", rfReplaceAll | rfIgnoreCase, "aerger"}));

// Only CR and LF are removed; tabs and spaces stay.
TEST(RemoveLineBreaks, DeletesEveryCrAndLf) {
  EXPECT_EQ(RemoveLineBreaks("a\r\nb\rc\n\nd"), "abcd");
  EXPECT_EQ(RemoveLineBreaks("\t x "), "\t x ");
}

struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string> pieces;
};

class SplitStringTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTable, Splits) {
  const auto& c = GetParam();
  EXPECT_EQ(SplitString(c.text, c.separator), c.pieces);
}

// An empty piece between two separators is kept, but a final separator adds no trailing empty
// piece: "a&&b&" gives a, empty, b, and "a--b--" gives a, b. A lone separator gives one empty
// piece, a leading one gives an empty first piece, and empty text gives no pieces at all.
INSTANTIATE_TEST_SUITE_P(Cases, SplitStringTable,
                         ::testing::Values(SplitCase{"a&&b&", "&", {"a", "", "b"}},
                                           SplitCase{"", "&", {}}, SplitCase{"abc", "&", {"abc"}},
                                           SplitCase{"&", "&", {""}},
                                           SplitCase{"&a", "&", {"", "a"}},
                                           SplitCase{"a--b--", "--", {"a", "b"}}));

// Trims control bytes and spaces from both ends only. Inner spaces stay, and text made only of
// spaces becomes empty.
TEST(TrimText, DropsControlsAndSpacesOnly) {
  EXPECT_EQ(TrimText("\x01 a b\t\r\n"), "a b");
  EXPECT_EQ(TrimText("\xA0x\xA0"), "\xA0x\xA0");  // no-break space is no white space here
  EXPECT_EQ(TrimText("   "), "");
}

}  // namespace
}  // namespace lk
