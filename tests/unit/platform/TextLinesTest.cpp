/*
 * Checks SplitTextLines, which splits on CRLF, LF or a lone CR and adds no empty line after a
 * final line end. Also checks ReadFileBounded, which fails for a missing file or one larger than
 * the limit.
 */
#include "platform/TextLines.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace lk {
namespace {

TEST(SplitTextLines, AcceptsAllThreeLineEnds) {
  EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitTextLines("a\r\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(SplitTextLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  // LF followed by CR is two line ends, not one pair, so this gives two empty lines.
  EXPECT_EQ(SplitTextLines("\n\r"), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(SplitTextLines("").empty());
}

TEST(ReadFileBounded, RefusesLargerFilesAndMissingOnes) {
  test::TempDir dir;
  const auto file = dir.write("f.txt", "12345");
  std::string out;
  EXPECT_TRUE(ReadFileBounded(file.string(), 5, out));
  EXPECT_EQ(out, "12345");
  // The limit is inclusive: the 5-byte file passes with limit 5 and fails with 4.
  EXPECT_FALSE(ReadFileBounded(file.string(), 4, out));
  EXPECT_FALSE(ReadFileBounded((dir / "missing").string(), 100, out));
}

}  // namespace
}  // namespace lk
