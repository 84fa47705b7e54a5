/*
 * Tests the compiler that turns router definition text into a Routers.dat image, using the reader,
 * parser and printer as checks. A built image must read back to exactly the entries the text
 * parses to, and printing those entries and compiling again must give the same bytes. Other cases
 * cover errors tagged with source and line, refusal of fields that format 258 cannot hold, model
 * order and duplicate-name warnings, expanding folders into their .ini files, atomic file writing,
 * and that the shipped definitions build without any warning.
 */
#include "engine/RoutersDatCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/RouterDefinitionText.h"
#include "engine/RoutersDatReader.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Substring search over every line, so checks on error and warning lists need not match a whole
// message or know its position in the list.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Definitions with everything the reader keeps as it is: bytes above 127, control
// characters inside values, leading blanks, line breaks where they survive, odd key
// names, spare fields.
const char kOddDefinitions[] =
    "[Router]\n"
    "Name=\xC4rger \x80 Router\n"
    "Comments=\\s\\sfirst line\\r\\n\\tsecond\\x01line\n"
    "Port=-7\n"
    "BasicAuth=1\n"
    "LoginRequest=<POST>/login.cgi?user=%USERNAME%&pass=MD5PasswordL(%PASSWORD%)\n"
    "OfflineMarker=\\sOff\\x7Fline\n"
    "IPStartMarker=IP:\\x00x\n"
    "Spare1=\\\\share\\\\path\n"
    "Spare2=\xFF\n"
    "SpareFlag=200\n"
    "Spare64=FFEEDDCCBBAA9988\n"
    "[Status2Keys]\n"
    "a\\=b=c=d\n"
    "\\x3Bsemi=\\s;\n"
    "=empty name\n"
    "[Status3Keys]\n"
    "Multi=one\\r\\ntwo\n"
    "[Status4Keys]\n"
    "\\sLead=\\tx\n"
    "\n"
    "[Router]\n"
    "Name=Second\n"
    "SignOffRequest=bye\n";

// build -> read -> print -> build gives the same bytes, in both formats.
TEST(RoutersDatCompiler, DumpOfABuiltFileBuildsTheSameBytes) {
  // One round-trip source: definition text and the format number to build it in.
  struct Case {
    std::string text;
    uint32_t version;
  };
  // The odd definitions in format 259, a record with a Status2 key list built in format 258, and a
  // file holding only a comment with no [Router] section.
  const std::vector<Case> cases = {
      {kOddDefinitions, 259},
      {"[Router]\nName=Old\nComments=a\\r\\nb\n[Status2Keys]\nk=v\n", 258},
      {"; only a comment\n", 259},
  };
  for (const Case& c : cases) {
    const TRoutersDatBuild first = CompileRouterDefinitions({{"in.ini", c.text}}, c.version);
    ASSERT_TRUE(first.Ok) << (first.Errors.empty() ? "" : first.Errors[0]);
    // The image must read back whole and carry the format number it was built for.
    const TRoutersDatContents read = ReadRoutersDat(first.Bytes);
    EXPECT_FALSE(read.Truncated);
    EXPECT_EQ(read.Version, c.version);
    // The reader gives back exactly what the text said.
    std::vector<TRouterDefinition> defs;
    TRouterTextError error;
    // Parsing the same text on its own gives the expected entries; matching them against the
    // reader's output shows the image dropped or altered nothing the text held.
    ASSERT_TRUE(ParseRouterDefinitions(c.text, defs, error));
    ASSERT_EQ(read.Entries.size(), defs.size());
    for (size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(read.Entries[i], defs[i].Entry);
    // Printing the read entries and compiling that text again must give identical bytes, so the
    // printer writes every field in a form the parser reads back to the same value.
    const std::string dumped = PrintRouterDefinitions(read.Entries, {"dumped"});
    const TRoutersDatBuild second = CompileRouterDefinitions({{"dump.ini", dumped}}, c.version);
    ASSERT_TRUE(second.Ok) << (second.Errors.empty() ? "" : second.Errors[0]);
    EXPECT_EQ(second.Bytes, first.Bytes);
  }
}

TEST(RoutersDatCompiler, ErrorsNameTheSourceAndLineAndGiveNoImage) {
  const TRoutersDatBuild build = CompileRouterDefinitions(
      {{"good.ini", "[Router]\nName=A\n"},
       {"bad.ini", "[Router]\nName=B\nColour=red\n"},
       {"worse.ini", "\n[Router]\nPort=1\n"}},
      259);
  EXPECT_FALSE(build.Ok);
  EXPECT_TRUE(build.Bytes.empty());
  ASSERT_EQ(build.Errors.size(), 2u);
  EXPECT_EQ(build.Errors[0], "bad.ini:3: unknown key \"Colour\" in [Router]");
  // rfind at position 0 checks only the start of the message, leaving the rest of its wording
  // free.
  EXPECT_EQ(build.Errors[1].rfind("worse.ini:2: router without Name", 0), 0u) << build.Errors[1];
}

TEST(RoutersDatCompiler, Format258RefusesFieldsItCannotHold) {
  const std::string text =
      "[Router]\nName=A\nSignOffRequest=\nStatus3Page=\n"  // empty: fits
      "[Router]\nName=B\nStatus4Page=s4.htm\n[Status3Keys]\nk=v\n";
  const TRoutersDatBuild old = CompileRouterDefinitions({{"m.ini", text}}, 258);
  EXPECT_FALSE(old.Ok);
  EXPECT_TRUE(Contains(old.Errors, "m.ini:8: Status3Keys cannot be stored in format 258"));
  EXPECT_TRUE(Contains(old.Errors, "m.ini:7: Status4Page cannot be stored in format 258"));
  EXPECT_EQ(old.Errors.size(), 2u);
  EXPECT_TRUE(CompileRouterDefinitions({{"m.ini", text}}, 259).Ok);
  // Format 260 is refused outright, even for a router that has only a name.
  EXPECT_FALSE(CompileRouterDefinitions({{"m.ini", "[Router]\nName=A\n"}}, 260).Ok);
}

// Entries keep the order of files and, within a file, of sections, with no sorting. Names are
// compared without regard to case, so ZETA warns against Zeta but is still stored, giving three
// models; a file with no [Router] section warns rather than fails.
TEST(RoutersDatCompiler, KeepsModelOrderAndWarnsAboutDuplicateNames) {
  const TRoutersDatBuild build = CompileRouterDefinitions(
      {{"a.ini", "[Router]\nName=Zeta\n[Router]\nName=Alpha\n"},
       {"b.ini", "; nothing\n"},
       {"c.ini", "[Router]\nName=ZETA\n"}},
      259);
  ASSERT_TRUE(build.Ok);
  EXPECT_EQ(build.ModelCount, 3u);
  const auto read = ReadRoutersDat(build.Bytes);
  ASSERT_EQ(read.Entries.size(), 3u);
  EXPECT_EQ(read.Entries[0].Name, "Zeta");
  EXPECT_EQ(read.Entries[1].Name, "Alpha");
  EXPECT_EQ(read.Entries[2].Name, "ZETA");
  EXPECT_TRUE(Contains(build.Warnings, "c.ini:1: a router named \"ZETA\" is already defined at a.ini:1"));
  EXPECT_TRUE(Contains(build.Warnings, "b.ini: no [Router] section"));
}

// A folder expands to its own .ini files sorted by name; other extensions and subfolders are
// skipped, while a file named directly keeps its place in the argument order.
TEST(RoutersDatCompiler, FoldersStandForTheirIniFilesInNameOrder) {
  test::TempDir dir;
  dir.write("defs/b.ini", "[Router]\nName=B\n");
  dir.write("defs/a.ini", "[Router]\nName=A\n");
  dir.write("defs/c.txt", "not a definition");
  dir.write("defs/sub/d.ini", "[Router]\nName=D\n");
  const fs::path extra = dir.write("extra.ini", "[Router]\nName=E\n");
  std::vector<fs::path> files;
  std::string error;
  ASSERT_TRUE(CollectDefinitionFiles({extra, dir / "defs"}, files, error)) << error;
  // extra comes first because it was named first; defs/c.txt and defs/sub/d.ini are not collected.
  EXPECT_EQ(files, (std::vector<fs::path>{extra, dir / "defs/a.ini", dir / "defs/b.ini"}));
  const TRoutersDatBuild build = CompileRouterDefinitionFiles(files, 259);
  ASSERT_TRUE(build.Ok);
  const auto read = ReadRoutersDat(build.Bytes);
  ASSERT_EQ(read.Entries.size(), 3u);
  EXPECT_EQ(read.Entries[0].Name, "E");
  EXPECT_EQ(read.Entries[1].Name, "A");

  // A path that does not exist makes collection fail with the path in the message, whereas a
  // listed file that cannot be read is reported by the build as an error instead.
  EXPECT_FALSE(CollectDefinitionFiles({dir / "missing.ini"}, files, error));
  EXPECT_NE(error.find("missing.ini: no such file or folder"), std::string::npos) << error;
  const TRoutersDatBuild unreadable = CompileRouterDefinitionFiles({dir / "gone.ini"}, 259);
  EXPECT_FALSE(unreadable.Ok);
  EXPECT_TRUE(Contains(unreadable.Errors, "gone.ini: cannot read"));
}

// The second write replaces the first and carries a zero byte inside, so the content must be
// written by length, not up to the first NUL.
TEST(RoutersDatCompiler, WritesFilesAtomically) {
  test::TempDir dir;
  const fs::path target = dir / "Routers.dat";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, "first", error)) << error;
  ASSERT_TRUE(WriteFileAtomically(target, std::string("se\0cond", 7), error)) << error;
  EXPECT_EQ(test::TempDir::read(target), std::string("se\0cond", 7));
  size_t files = 0;
  for (const auto& item : fs::directory_iterator(dir.path())) {
    (void)item;
    ++files;
  }
  EXPECT_EQ(files, 1u);  // no temporary file left behind
  // Writing into a folder that does not exist fails, and the message names that folder.
  EXPECT_FALSE(WriteFileAtomically(dir / "no-such-folder" / "Routers.dat", "x", error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

// The shipped definitions compile and the demo model is what the simulator expects.
TEST(RoutersDatCompiler, ShippedDefinitionsBuild) {
  const char* source = std::getenv("LK_SOURCE_DIR");
  // ctest sets LK_SOURCE_DIR; a direct run finds the tree from this file.
  const fs::path root =
      source ? fs::path(source) : fs::path(__FILE__).parent_path() / ".." / ".." / "..";
  // The shipped definitions sit under data/routers in the source tree.
  const fs::path routers = root / "data" / "routers";
  std::vector<fs::path> files;
  std::string error;
  ASSERT_TRUE(CollectDefinitionFiles({routers}, files, error)) << error;
  const TRoutersDatBuild build = CompileRouterDefinitionFiles(files, 259);
  ASSERT_TRUE(build.Ok) << (build.Errors.empty() ? "" : build.Errors[0]);
  // Any warning, such as a duplicate model name or a file without a [Router] section, fails this
  // test.
  EXPECT_TRUE(build.Warnings.empty());
  const auto read = ReadRoutersDat(build.Bytes);
  // The demo model is found by exact name; the checks after it need a POST login and all three
  // status key lists filled.
  const auto demo = std::find_if(read.Entries.begin(), read.Entries.end(), [](const auto& e) {
    return e.Name == "LinkKeeper Demo Router";
  });
  ASSERT_NE(demo, read.Entries.end());
  EXPECT_EQ(demo->Port, 80);
  EXPECT_EQ(demo->BasicAuth, 0);
  EXPECT_NE(demo->LoginRequest.find("<POST>"), std::string::npos);
  EXPECT_FALSE(demo->Status2Keys.Empty());
  EXPECT_FALSE(demo->Status3Keys.Empty());
  EXPECT_FALSE(demo->Status4Keys.Empty());
}

}  // namespace
}  // namespace lk
