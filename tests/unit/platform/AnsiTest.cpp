/*
 * Checks the single-byte conversion and case helpers in ansi. A table of pairs must convert both
 * ways between the single-byte text and its UTF-8 form. FromUtf8 must put one question mark in
 * place of each sequence it cannot map or decode. UpperCase, LowerCase, SameText and CompareText
 * must fold high letters as well as ASCII. Every test calls the free functions directly and shares
 * no state.
 */
#include "platform/Ansi.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

struct ConversionCase {
  std::string cp1252;
  std::string utf8;
};

class AnsiConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(AnsiConversion, RoundTripsBothWays) {
  const auto& c = GetParam();
  EXPECT_EQ(ansi::ToUtf8(c.cp1252), c.utf8);
  EXPECT_EQ(ansi::FromUtf8(c.utf8), c.cp1252);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnsiConversion,
    ::testing::Values(ConversionCase{"plain", "plain"},
                      ConversionCase{"\xE4\xF6\xFC\xDF", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},  // äöüß
                      ConversionCase{"\x80", "\xE2\x82\xAC"},                                  // euro
                      ConversionCase{"\x9F", "\xC5\xB8"},                                      // Y diaeresis
                      ConversionCase{"\x81", "\xC2\x81"},                                      // hole
                      ConversionCase{"\xA0", "\xC2\xA0"}));

TEST(Ansi, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(ansi::FromUtf8("\xE4\xB8\xAD"), "?");         // CJK character
  // A lead byte with no continuation gives one question mark, and the ASCII before it stays.
  EXPECT_EQ(ansi::FromUtf8("a\xC3"), "a?");               // cut short
  // The overlong pair is not read as one character: each of its two bytes becomes a question mark.
  EXPECT_EQ(ansi::FromUtf8("\xC0\xAF"), "??");            // overlong slash
  EXPECT_EQ(ansi::FromUtf8("\xF0\x9F\x98\x80x"), "?x");   // emoji
}

TEST(Ansi, CaseFoldingCoversUmlautsAndHighLetters) {
  EXPECT_EQ(ansi::UpperCase("abc\xE4\xF6\xFC\x9A\xFF\xF7\xDF"), "ABC\xC4\xD6\xDC\x8A\x9F\xF7\xDF");
  EXPECT_EQ(ansi::LowerCase("\xC4Z"), "\xE4z");
  // The literal is split after \xDF because a following e would otherwise be read as part of the
  // hex escape.
  EXPECT_TRUE(ansi::SameText("Stra\xDF" "e \xC4", "STRA\xDF" "E \xE4"));
  EXPECT_FALSE(ansi::SameText("abc", "abcd"));
  // Plain byte order would make this positive, since a is 0x61 and A is 0x41; the negative result
  // shows that case is folded before comparing.
  EXPECT_LT(ansi::CompareText("abc", "ABD"), 0);
  EXPECT_GT(ansi::CompareText("b", "A"), 0);
}

}  // namespace
}  // namespace lk
