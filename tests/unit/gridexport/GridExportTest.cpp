/*
 * Checks how a grid of rows of cells becomes text or an HTML table and how single bytes map to
 * HTML entities. It also checks which file name an export gets and how writing reports failures.
 * GridToText and GridToHtml build the whole content in memory. WriteGridExport writes the chosen
 * form, and WriteBytesToFile writes raw bytes; both fill an error string when they fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/GridExport.h"
#include "support/TempDir.h"

namespace lk {
namespace {

// Three two-cell rows shared by the text, HTML and file tests.
const TGridCells kThreeRows = {
    {"Downstream:", "16000 kbit/s"}, {"Upstream:", "1024 kbit/s"}, {"Firmware:", "1.2"}};

// A tab follows every cell, the last one included, and each row ends in CR LF, so three rows give
// three lines.
TEST(GridToText, EveryCellEndsInTabEveryRowInCrLf) {
  EXPECT_EQ(GridToText(kThreeRows),
            "Downstream:\t16000 kbit/s\t\r\n"
            "Upstream:\t1024 kbit/s\t\r\n"
            "Firmware:\t1.2\t\r\n");
}

TEST(GridToText, BytesAsHeldAndEmptyRow) {
  // A grid without status lists still has one row with two empty cells.
  EXPECT_EQ(GridToText({{"", ""}}), "\t\t\r\n");
  // Text is not escaped or converted: an umlaut stays one byte, "&" and "<" stay.
  EXPECT_EQ(GridToText({{"Gr\xF6\xDF"
                         "e:",
                         "a&b<c"}}),
            "Gr\xF6\xDF"
            "e:\ta&b<c\t\r\n");
  // An empty grid gives an empty string, not an empty line.
  EXPECT_EQ(GridToText({}), "");
}

// Each cell opens with cell, then its text, two spaces and </td>. The closing </tr> follows the
// last cell directly.
TEST(GridToHtml, ThreeRowsOfTwoCells) {
  const std::string cell = "  <td align=left>\r\n";
  EXPECT_EQ(GridToHtml(kThreeRows, 0x000000),
            "<table bgcolor=#000000>\r\n"
            " <tr>\r\n" +
                cell + "Downstream:  </td>" + cell +
                "16000 kbit/s  </td> </tr>\r\n"
                " <tr>\r\n" +
                cell + "Upstream:  </td>" + cell +
                "1024 kbit/s  </td> </tr>\r\n"
                " <tr>\r\n" +
                cell + "Firmware:  </td>" + cell +
                "1.2  </td> </tr>\r\n"
                "</table>\r\n");
}

// The colour is an integer 0xRRGGBB written as # and six upper-case hex digits. Cells are escaped
// here, unlike in the text form, and an empty grid gives just the table tags.
TEST(GridToHtml, BackgroundAsUpperCaseRgbAndCellsEscaped) {
  EXPECT_EQ(GridToHtml({{"<b>"}}, 0xA6CAF0),
            "<table bgcolor=#A6CAF0>\r\n <tr>\r\n  <td align=left>\r\n&lt;b&gt;  </td>"
            " </tr>\r\n</table>\r\n");
  EXPECT_EQ(GridToHtml({}, 0x00FF00), "<table bgcolor=#00FF00>\r\n</table>\r\n");
}

struct EscapeCase {
  std::string in;
  std::string out;
};

class HtmlEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// Among ASCII only <, > and & are escaped; quotes stay. Bytes 160 to 255 become named entities
// byte by byte, while 128 to 159 and control bytes pass unchanged.
TEST_P(HtmlEscapeTest, Escapes) { EXPECT_EQ(HtmlEscape(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlEscapeTest,
    ::testing::Values(EscapeCase{"<", "&lt;"}, EscapeCase{">", "&gt;"},
                      EscapeCase{"a&b", "a&amp;b"}, EscapeCase{"\"quoted\"", "\"quoted\""},
                      EscapeCase{"\xE4", "&auml;"}, EscapeCase{"\xA0", "&nbsp;"},
                      EscapeCase{"\xFF", "&yuml;"}, EscapeCase{"\xA1", "&iexcl;"},
                      EscapeCase{"\xD7\xF7", "&times;&divide;"},
                      EscapeCase{"\xC6\xDE\xDF", "&AElig;&THORN;&szlig;"},
                      // 128..159 (the euro sign and others) and controls stay as bytes.
                      EscapeCase{"\x80\x9F\t", "\x80\x9F\t"}, EscapeCase{"", ""}));

// Each byte from 160 to 255 has a name longer than one character, while 159 and an ASCII letter
// have none, so the table has no gaps and no extra entries at its ends.
TEST(HtmlEntityName, CoversExactly160To255) {
  EXPECT_EQ(HtmlEntityName(159), nullptr);
  EXPECT_EQ(HtmlEntityName('a'), nullptr);
  for (int c = 160; c <= 255; ++c) {
    const char* name = HtmlEntityName(static_cast<unsigned char>(c));
    ASSERT_NE(name, nullptr) << c;
    EXPECT_GT(std::string(name).size(), 1u) << c;
  }
  EXPECT_STREQ(HtmlEntityName(0xC4), "Auml");
  EXPECT_STREQ(HtmlEntityName(0xDC), "Uuml");
  EXPECT_STREQ(HtmlEntityName(0xFC), "uuml");
  EXPECT_STREQ(HtmlEntityName(0xAD), "shy");
}

struct NameCase {
  std::string chosen;
  TGridExportFormat format;
  std::string written;
};

class ExportFileNameTest : public ::testing::TestWithParam<NameCase> {};

// For the text form, the extension of the last path part is replaced by .txt, or .txt is appended
// when there is none. The HTML form keeps the chosen name, even one ending in .txt.
TEST_P(ExportFileNameTest, TextFormForcesTxt) {
  EXPECT_EQ(ExportFileName(GetParam().chosen, GetParam().format), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFileNameTest,
    ::testing::Values(
        NameCase{"/home/u/status.htm", TGridExportFormat::gefText, "/home/u/status.txt"},
        NameCase{"/home/u/status.html", TGridExportFormat::gefText, "/home/u/status.txt"},
        NameCase{"/home/u/status", TGridExportFormat::gefText, "/home/u/status.txt"},
        NameCase{"/home/u/a.b.htm", TGridExportFormat::gefText, "/home/u/a.b.txt"},
        // A dot in a folder name is no extension.
        NameCase{"/home/u.v/status", TGridExportFormat::gefText, "/home/u.v/status.txt"},
        NameCase{"/home/u/status.txt", TGridExportFormat::gefText, "/home/u/status.txt"},
        NameCase{"/home/u/status.htm", TGridExportFormat::gefHtml, "/home/u/status.htm"},
        NameCase{"/home/u/status.txt", TGridExportFormat::gefHtml, "/home/u/status.txt"}));

TEST(WriteGridExport, WritesEachFormAndReplacesAnExistingFile) {
  test::TempDir dir;
  // The old content is longer than the new, so equal contents afterwards show the file is
  // truncated rather than overwritten in place.
  const auto file = dir.write("grid.htm", "old contents that are longer than the new ones");
  std::string error;
  ASSERT_TRUE(WriteGridExport(file, kThreeRows, TGridExportFormat::gefText, 0, &error)) << error;
  EXPECT_EQ(test::TempDir::read(file), GridToText(kThreeRows));
  ASSERT_TRUE(WriteGridExport(file, kThreeRows, TGridExportFormat::gefHtml, 0, &error)) << error;
  EXPECT_EQ(test::TempDir::read(file), GridToHtml(kThreeRows, 0));
}

TEST(WriteBytesToFile, EmptyBytesGiveAnEmptyFile) {
  test::TempDir dir;
  // Writing zero bytes still creates the file.
  ASSERT_TRUE(WriteBytesToFile(dir / "empty.txt", ""));
  EXPECT_TRUE(std::filesystem::exists(dir / "empty.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir / "empty.txt"), 0u);
}

TEST(WriteBytesToFile, FailuresAreReportedWithAReason) {
  test::TempDir dir;
  std::string error;
  // A missing parent folder and a folder given as the target both return false with a reason.
  EXPECT_FALSE(WriteBytesToFile(dir / "missing" / "grid.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(WriteBytesToFile(dir.path(), "x", &error));  // a folder
  EXPECT_FALSE(error.empty());
  // Runs only where /dev/full exists. There WriteGridExport must still return false and fill the
  // error.
  if (std::filesystem::exists("/dev/full")) {
    // The disk is full: the failure shows only when the data is flushed.
    error.clear();
    EXPECT_FALSE(WriteGridExport("/dev/full", kThreeRows, TGridExportFormat::gefHtml, 0, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace lk
