/*
 * Checks TMyLocalization. It reads a language index in INI form, lists the names under [Languages]
 * in file order and turns each language's section keys into paths in the index's own folder. When
 * a language is selected, it points its TMessageCatalogue at that language's message file. Each
 * test writes its files into a fresh TempDir, and the fixture's localisation drives its own
 * catalogue. The program-wide catalogue is therefore touched only by the last test. The
 * RecordingPresenter collects the plain reports the catalogue makes for names it cannot find.
 */
#include <gtest/gtest.h>

#include "i18n/TMyLocalization.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {

// An index in a temp folder, read by a localisation that drives its own catalogue.
class TMyLocalizationTest : public ::testing::Test {
 protected:
  // Ends in a slash, so an expected path is this text plus the file name, and a path for a missing
  // key equals Folder() itself.
  std::string Folder() const { return dir_.path().string() + "/"; }
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir_.write(name, bytes).string();
  }

  test::TempDir dir_;
  test::RecordingPresenter presenter_;
  TMessageCatalogue catalogue_;
  // Declared after catalogue_, so the catalogue is already constructed when loc_ takes it in its
  // initialiser.
  TMyLocalization loc_{catalogue_};
};

// The keys z and a are out of alphabetical order, so the expected list proves that file order
// wins. English lists msgfile before langfile and has no file1 to file3, which gives the
// folder-only paths.
constexpr const char* kTwoLanguages =
    "[Languages]\r\n"
    "z=Deutsch\r\n"
    "a=English\r\n"
    "\r\n"
    "[Deutsch]\r\n"
    "langfile=de.lang\r\n"
    "msgfile=de.msg\r\n"
    "file1=de1.txt\r\n"
    "file2=de2.txt\r\n"
    "file3=de3.txt\r\n"
    "\r\n"
    "[English]\r\n"
    "msgfile=en.msg\r\n"
    "langfile=en.lang\r\n";

TEST_F(TMyLocalizationTest, ListsLanguagesInFileOrderWithPathsBesideTheIndex) {
  loc_.SetLanguageFile(Write("LinkKeeper.lng", kTwoLanguages));
  EXPECT_EQ(loc_.LanguageNames(), (std::vector<std::string>{"Deutsch", "English"}));

  const TLanguageInfo& de = loc_.AvailLanguages()[0].Info;
  EXPECT_EQ(de.LangFile, Folder() + "de.lang");
  EXPECT_EQ(de.MsgFile, Folder() + "de.msg");
  EXPECT_EQ(de.File1, Folder() + "de1.txt");
  EXPECT_EQ(de.File2, Folder() + "de2.txt");
  EXPECT_EQ(de.File3, Folder() + "de3.txt");

  // Keys missing from the section give the folder itself.
  const TLanguageInfo& en = loc_.AvailLanguages()[1].Info;
  EXPECT_EQ(en.MsgFile, Folder() + "en.msg");
  EXPECT_EQ(en.LangFile, Folder() + "en.lang");
  EXPECT_EQ(en.File1, Folder());
  EXPECT_EQ(en.File3, Folder());
}

// A name under [Languages] without a section of its own still gets an entry, and its bytes are
// kept as they are.
TEST_F(TMyLocalizationTest, LanguageWithoutSectionGetsTheFolderForEveryFile) {
  // The literal is split after \xE7 because a hex escape would otherwise swallow the following hex
  // letter "a".
  loc_.SetLanguageFile(Write("x.lng",
                             "[Languages]\r\n1=Fran\xE7"
                             "ais\r\n"));
  ASSERT_EQ(loc_.AvailLanguages().size(), 1u);
  EXPECT_EQ(loc_.AvailLanguages()[0].Name,
            "Fran\xE7"
            "ais");
  EXPECT_EQ(loc_.AvailLanguages()[0].Info.MsgFile, Folder());
  EXPECT_EQ(loc_.AvailLanguages()[0].Info.LangFile, Folder());
}

struct UnusableIndexCase {
  const char* name;
  const char* content;  // nullptr: no file at all
};
void PrintTo(const UnusableIndexCase& c, std::ostream* os) { *os << c.name; }

class TMyLocalizationUnusableIndexTest : public TMyLocalizationTest,
                                         public ::testing::WithParamInterface<UnusableIndexCase> {};

// Each unusable index gives one entry with an empty name and empty paths, never an empty list,
// while LanguageFile still reports the path it was given.
TEST_P(TMyLocalizationUnusableIndexTest, GivesOneNamelessLanguageWithoutFiles) {
  // For the Missing case the path is only built, so no file exists there.
  const std::string path = GetParam().content ? Write("LinkKeeper.lng", GetParam().content)
                                              : (dir_ / "LinkKeeper.lng").string();
  loc_.SetLanguageFile(path);
  ASSERT_EQ(loc_.AvailLanguages().size(), 1u);
  const TLanguageEntry& only = loc_.AvailLanguages()[0];
  EXPECT_EQ(only.Name, "");
  EXPECT_EQ(only.Info.LangFile, "");
  EXPECT_EQ(only.Info.MsgFile, "");
  EXPECT_EQ(only.Info.File1, "");
  EXPECT_EQ(loc_.LanguageFile(), path);

  // Selecting it changes nothing, and message lookups report their names.
  loc_.SetCurrentLanguage(loc_.AvailLanguages()[0].Name);
  EXPECT_EQ(loc_.CurrentLanguageFile(), "");
  // The catalogue has no message file, so the lookup comes back empty and the name is reported in
  // the plain report's exact wording.
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "");
  EXPECT_EQ(presenter_.plain, std::vector<std::string>{"rsOnline doesn't exists"});
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, TMyLocalizationUnusableIndexTest,
    ::testing::Values(UnusableIndexCase{"Missing", nullptr}, UnusableIndexCase{"Empty", ""},
                      UnusableIndexCase{"NoLanguagesSection", "[Deutsch]\r\nmsgfile=de.msg\r\n"},
                      UnusableIndexCase{"EmptyLanguagesSection", "[Languages]\r\n[Deutsch]\r\n"},
                      UnusableIndexCase{"Garbage", "\x01\xFF=\r\n[[[\r\n==\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading an index that does not exist must not create it.
TEST_F(TMyLocalizationTest, MissingIndexLeavesNoFileBehind) {
  loc_.SetLanguageFile((dir_ / "LinkKeeper.lng").string());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "LinkKeeper.lng"));
}

// Both message files hold rsActive with different texts, so the lookup after each switch shows
// which file the catalogue reads.
TEST_F(TMyLocalizationTest, SwitchingMakesTheLanguagesFilesCurrent) {
  Write("de.msg", "rsOnline=Online\r\nrsActive=aktiviert\r\n");
  Write("en.msg", "rsOnline=Online\r\nrsActive=enabled\r\n");
  loc_.SetLanguageFile(Write("LinkKeeper.lng", kTwoLanguages));

  loc_.SetCurrentLanguage("Deutsch");
  EXPECT_EQ(loc_.CurrentLanguage(), "Deutsch");
  EXPECT_EQ(catalogue_.MessageFile(), Folder() + "de.msg");
  EXPECT_EQ(loc_.CurrentLanguageFile(), Folder() + "de.lang");
  EXPECT_EQ(loc_.File1File(), Folder() + "de1.txt");
  EXPECT_EQ(loc_.File2File(), Folder() + "de2.txt");
  EXPECT_EQ(loc_.File3File(), Folder() + "de3.txt");
  EXPECT_EQ(catalogue_.GetMessage("rsActive"), "aktiviert");

  // The switch empties the cache, so the next lookup reads the English file.
  loc_.SetCurrentLanguage("English");
  EXPECT_EQ(catalogue_.MessageFile(), Folder() + "en.msg");
  EXPECT_EQ(loc_.CurrentLanguageFile(), Folder() + "en.lang");
  // English has no file1 key, so File1File becomes the bare folder.
  EXPECT_EQ(loc_.File1File(), Folder());
  EXPECT_EQ(catalogue_.GetMessage("rsActive"), "enabled");
  EXPECT_TRUE(presenter_.plain.empty());
}

// An unlisted name is stored as the current language, but the files stay those of English. The
// later switch to Deutsch shows that the stored unknown name does not block a listed one.
TEST_F(TMyLocalizationTest, UnknownLanguageIsStoredButKeepsThePreviousFiles) {
  loc_.SetLanguageFile(Write("LinkKeeper.lng", kTwoLanguages));
  loc_.SetCurrentLanguage("English");
  loc_.SetCurrentLanguage("Klingonisch");

  EXPECT_EQ(loc_.CurrentLanguage(), "Klingonisch");
  EXPECT_EQ(catalogue_.MessageFile(), Folder() + "en.msg");
  EXPECT_EQ(loc_.CurrentLanguageFile(), Folder() + "en.lang");
  EXPECT_EQ(loc_.File1File(), Folder());

  // Going back to a listed language works again.
  loc_.SetCurrentLanguage("Deutsch");
  EXPECT_EQ(catalogue_.MessageFile(), Folder() + "de.msg");
}

// The second call with the same name is ignored. This is proved by the message file set by hand in
// between, which survives it.
TEST_F(TMyLocalizationTest, SameNameAgainDoesNothing) {
  loc_.SetLanguageFile(Write("LinkKeeper.lng", kTwoLanguages));
  loc_.SetCurrentLanguage("Deutsch");
  catalogue_.SetMessageFile("/elsewhere.msg");
  loc_.SetCurrentLanguage("Deutsch");
  EXPECT_EQ(catalogue_.MessageFile(), "/elsewhere.msg");
}

// IndexOfLanguage counts from 0 and gives -1 for a name that is not listed. "english" matches
// entry 1.
TEST_F(TMyLocalizationTest, LanguageNamesMatchWithoutRegardToCase) {
  loc_.SetLanguageFile(Write("LinkKeeper.lng", kTwoLanguages));
  EXPECT_EQ(loc_.IndexOfLanguage("english"), 1);
  EXPECT_EQ(loc_.IndexOfLanguage("Esperanto"), -1);
  loc_.SetCurrentLanguage("DEUTSCH");
  EXPECT_EQ(catalogue_.MessageFile(), Folder() + "de.msg");
}

// GetMessage caches texts, so rewriting the file has no effect until SetLanguageFile empties the
// cache. The catalogue keeps its message file through that.
TEST_F(TMyLocalizationTest, ReadingTheIndexEmptiesTheMessageCache) {
  const std::string msg = Write("own.msg", "rsOnline=alt\r\n");
  catalogue_.SetMessageFile(msg);
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "alt");
  Write("own.msg", "rsOnline=neu\r\n");
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "alt");  // still cached

  loc_.SetLanguageFile(Write("LinkKeeper.lng", kTwoLanguages));
  EXPECT_EQ(catalogue_.MessageFile(), msg);  // the file itself stays
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "neu");
}

// A repeated path is not read again, so the rewritten index is ignored.
TEST_F(TMyLocalizationTest, SamePathIsNotReadAgain) {
  const std::string index = Write("LinkKeeper.lng", kTwoLanguages);
  loc_.SetLanguageFile(index);
  Write("LinkKeeper.lng", "[Languages]\r\n1=Svenska\r\n");
  loc_.SetLanguageFile(index);
  EXPECT_EQ(loc_.LanguageNames(), (std::vector<std::string>{"Deutsch", "English"}));

  // Another index replaces the list; the current name and files stay until switched.
  loc_.SetCurrentLanguage("English");
  // Paths follow the new index's folder: an absent msgfile key gives "other/".
  loc_.SetLanguageFile(Write("other/LinkKeeper.lng", "[Languages]\r\n1=Svenska\r\n"));
  EXPECT_EQ(loc_.LanguageNames(), std::vector<std::string>{"Svenska"});
  EXPECT_EQ(loc_.AvailLanguages()[0].Info.MsgFile, Folder() + "other/");
  EXPECT_EQ(loc_.CurrentLanguage(), "English");
  EXPECT_EQ(catalogue_.MessageFile(), Folder() + "en.msg");
}

// Unlike a first read of a missing index, which gives one nameless entry, a failed read after a
// good one keeps the old list. The new path is recorded anyway.
TEST_F(TMyLocalizationTest, IndexThatCannotBeOpenedKeepsTheLanguagesReadBefore) {
  loc_.SetLanguageFile(Write("LinkKeeper.lng", kTwoLanguages));
  loc_.SetLanguageFile((dir_ / "gone.lng").string());
  EXPECT_EQ(loc_.LanguageFile(), (dir_ / "gone.lng").string());
  EXPECT_EQ(loc_.LanguageNames(), (std::vector<std::string>{"Deutsch", "English"}));
}

TEST_F(TMyLocalizationTest, StartsWithoutLanguagesAndFiles) {
  EXPECT_TRUE(loc_.AvailLanguages().empty());
  EXPECT_EQ(loc_.LanguageFile(), "");
  EXPECT_EQ(loc_.CurrentLanguage(), "");
  EXPECT_EQ(loc_.CurrentLanguageFile(), "");
}

// Each setter changes only its own property.
TEST_F(TMyLocalizationTest, FurtherFilePropertiesEachKeepTheirOwnValue) {
  loc_.SetFile1File("/a");
  loc_.SetFile2File("/b");
  loc_.SetFile3File("/c");
  EXPECT_EQ(loc_.File1File(), "/a");
  EXPECT_EQ(loc_.File2File(), "/b");
  EXPECT_EQ(loc_.File3File(), "/c");
}

// A localisation built without a catalogue drives the program-wide one, which the free GetMessage
// reads. The file name is reset at the end for later tests.
TEST(TMyLocalizationDefaultTest, DrivesTheProgramWideCatalogue) {
  test::TempDir dir;
  test::RecordingPresenter presenter;
  dir.write("de.msg", "rsOnline=Online\r\n");
  TMyLocalization loc;
  loc.SetLanguageFile(dir.write("LinkKeeper.lng",
                                "[Languages]\r\n1=Deutsch\r\n[Deutsch]\r\n"
                                "msgfile=de.msg\r\n")
                          .string());
  loc.SetCurrentLanguage("Deutsch");
  EXPECT_EQ(Catalogue().MessageFile(), (dir / "de.msg").string());
  EXPECT_EQ(GetMessage("rsOnline"), "Online");
  SetMessageFile("");
}

}  // namespace
}  // namespace lk
