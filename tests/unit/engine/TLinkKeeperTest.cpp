/*
 * Tests the TLinkKeeper engine on a Routers.dat written into a temporary folder. Cases cover the
 * settings after construction, the router list in file order with lookup that ignores case, silent
 * handling of missing, empty or cut databases, the catalogue error box for a newer format, how
 * SetActive depends on the selected index, which commands a model offers, and when trace text
 * reaches OnTrace. The boxes_ member records the message boxes shown, so each case can check that
 * none or exactly one appeared.
 */
#include "engine/TLinkKeeper.h"

#include <gtest/gtest.h>

#include "RawRecord.h"
#include "i18n/MessageCatalogue.h"
#include "platform/LoopDispatcher.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {

using test::DatFile;
using test::RawRecord;

// A record with only a name; every other field keeps the RawRecord default.
RawRecord Model(const std::string& name) {
  RawRecord r;
  r.name = name;
  return r;
}

class TLinkKeeperTest : public ::testing::Test {
 protected:
  // The engine reads Routers.dat from the folder given to its constructor, so a test writes the
  // file before building the engine.
  void WriteDat(const std::string& bytes) { dir_.write("Routers.dat", bytes); }

  test::TempDir dir_;
  test::RecordingPresenter boxes_;
};

TEST_F(TLinkKeeperTest, StartsWithTheDocumentedSettings) {
  WriteDat(DatFile(259, {Model("A")}));
  TLinkKeeper engine(dir_.path());
  EXPECT_EQ(engine.RouterIndex(), 0);
  EXPECT_FALSE(engine.Active());
  EXPECT_EQ(engine.Interval(), 1000);
  EXPECT_FALSE(engine.TraceEnabled);
  EXPECT_TRUE(engine.UserName().empty());
  EXPECT_TRUE(engine.Password().empty());
  EXPECT_TRUE(engine.RouterIP().empty());
  EXPECT_TRUE(engine.ProviderUserName.empty());
  EXPECT_TRUE(engine.ProviderPassword.empty());
  // AppDir is the folder with a trailing separator, which the next line checks character by
  // character.
  EXPECT_EQ(engine.AppDir(), dir_.path() / "");
  EXPECT_EQ(engine.AppDir().string().back(), '/');
}

// Names differing only in case are both kept; IndexOf ignores case and returns the first match,
// but otherwise needs the whole name, so a trailing space or an empty name gives -1.
TEST_F(TLinkKeeperTest, ListsModelsInFileOrderAndFindsTheFirstMatch) {
  WriteDat(DatFile(258, {Model("Fritz Box"), Model("Speedport"), Model("FRITZ BOX")}));
  TLinkKeeper engine(dir_.path());
  const TRouterList& routers = engine.Routers();
  ASSERT_EQ(routers.Count(), 3);
  EXPECT_EQ(routers.Names(), (std::vector<std::string>{"Fritz Box", "Speedport", "FRITZ BOX"}));
  EXPECT_EQ(routers.IndexOf("fritz box"), 0);
  EXPECT_EQ(routers.IndexOf("SPEEDPORT"), 1);
  EXPECT_EQ(routers.IndexOf("Speedport "), -1);
  EXPECT_EQ(routers.IndexOf(""), -1);
  EXPECT_EQ(routers.Entry(1).Name, "Speedport");
  // ClearRouters empties the list without showing any box.
  engine.ClearRouters();
  EXPECT_TRUE(engine.Routers().Empty());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(TLinkKeeperTest, MissingOrEmptyDatabasesGiveAnEmptyListSilently) {
  {
    TLinkKeeper engine(dir_.path());  // no Routers.dat at all
    EXPECT_TRUE(engine.Routers().Empty());
  }
  for (uint32_t version : {258u, 259u}) {
    WriteDat(DatFile(version, {}));
    TLinkKeeper engine(dir_.path());
    EXPECT_TRUE(engine.Routers().Empty());
  }
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_TRUE(boxes_.plain.empty());
}

// Dropping three bytes breaks only the last record; the two complete ones stay and no error is
// shown for the cut.
TEST_F(TLinkKeeperTest, KeepsTheModelsBeforeARecordCutShort) {
  std::string bytes = DatFile(259, {Model("One"), Model("Two"), Model("Three")});
  bytes.resize(bytes.size() - 3);
  WriteDat(bytes);
  TLinkKeeper engine(dir_.path());
  EXPECT_EQ(engine.Routers().Names(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Builds a message file where each name's text is the name itself, except the version error, whose
// two %s receive the file path and the program name and whose %% becomes one percent sign.
TEST_F(TLinkKeeperTest, RefusesANewerFormatWithTheCatalogueMessage) {
  std::string messages;
  for (const std::string& name : MessageNames()) {
    if (name == "rsRoutersDatVersionError") {
      messages += name + "=%s is newer than %s reads (100%% sure)\n";
    } else {
      messages += name + "=" + name + "\n";
    }
  }
  SetMessageFile(dir_.write("test.msg", messages).string());
  LoadMessages();
  WriteDat(DatFile(260, {Model("A")}));
  {
    TLinkKeeper engine(dir_.path());
    EXPECT_TRUE(engine.Routers().Empty());
  }
  // The catalogue and message file are reset before the assertions, so a failing ASSERT cannot
  // leave the test texts in place for later tests.
  Catalogue().ClearTexts();
  SetMessageFile("");
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  const auto& box = boxes_.boxes[0];
  EXPECT_EQ(box.text, (dir_.path() / "Routers.dat").string() +
                          " is newer than LinkKeeper reads (100% sure)");
  // The caption is rsError because the test catalogue gives every other message its own name as
  // text.
  EXPECT_EQ(box.caption, "rsError");
  EXPECT_EQ(box.kind, TMsgKind::mkError);
  EXPECT_EQ(box.buttons, static_cast<unsigned>(mbOK));
  EXPECT_TRUE(boxes_.plain.empty());
}

// SetActive(true) takes effect only with a model selected. Index 5 counts as selected although the
// file holds one model, so only the negative index blocks it.
TEST_F(TLinkKeeperTest, SetActiveNeedsASelectedModel) {
  struct Case {
    int index;
    bool on;
    bool active;
  };
  const std::vector<Case> cases = {
      {0, true, true}, {0, false, false}, {-1, true, false}, {-1, false, false}, {5, true, true},
  };
  WriteDat(DatFile(259, {Model("A")}));
  LoopDispatcher ui;
  for (const Case& c : cases) {
    TLinkKeeper engine(dir_.path(), &ui);
    engine.SetRouterIndex(c.index);
    engine.SetActive(c.on);
    EXPECT_EQ(engine.Active(), c.active) << c.index << " " << c.on;
  }
  // Changing the selection leaves the polling state alone.
  TLinkKeeper engine(dir_.path(), &ui);
  engine.SetActive(true);
  engine.SetRouterIndex(-1);
  EXPECT_TRUE(engine.Active());
  engine.SetActive(false);
  EXPECT_FALSE(engine.Active());
  engine.SetActive(true);
  // With the selection now -1, switching on again is refused.
  EXPECT_FALSE(engine.Active());
}

TEST_F(TLinkKeeperTest, SettersStoreTheirValues) {
  TLinkKeeper engine(dir_.path());
  engine.SetInterval(250);
  engine.SetUserName("admin");
  engine.SetPassword("secret");
  engine.SetRouterIP("192.168.0.1");
  engine.SetRouterIndex(3);
  EXPECT_EQ(engine.Interval(), 250);
  EXPECT_EQ(engine.UserName(), "admin");
  EXPECT_EQ(engine.Password(), "secret");
  EXPECT_EQ(engine.RouterIP(), "192.168.0.1");
  EXPECT_EQ(engine.RouterIndex(), 3);
}

// A command is offered when its request is non-empty and not exactly "none"; the comparison is
// case-sensitive and untrimmed, so None, NONE and "  none" all count.
TEST_F(TLinkKeeperTest, CommandsAreOfferedForNonEmptyRequestsOtherThanNone) {
  struct Case {
    std::string request;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"", false},     {"none", false},       {"None", true},
      {"NONE", true},  {"  none", true},      {"connect.cgi", true},
  };
  using Query = bool (TLinkKeeper::*)() const;
  // Pairs each request field of RawRecord with the query that reads it, through member pointers,
  // so one loop covers all five commands.
  const std::vector<std::pair<std::string RawRecord::*, Query>> fields = {
      {&RawRecord::go_online, &TLinkKeeper::CanGoOnline},
      {&RawRecord::go_offline, &TLinkKeeper::CanGoOffline},
      {&RawRecord::user1, &TLinkKeeper::CanUserDef1},
      {&RawRecord::user2, &TLinkKeeper::CanUserDef2},
      {&RawRecord::user3, &TLinkKeeper::CanUserDef3},
  };
  for (const auto& [field, query] : fields) {
    std::vector<RawRecord> records;
    for (const Case& c : cases) {
      // The name only keeps records apart; the field under test gets the case's request, while the
      // other request fields stay as RawRecord leaves them.
      RawRecord r = Model(c.request);
      r.*field = c.request;
      records.push_back(r);
    }
    WriteDat(DatFile(259, records));
    TLinkKeeper engine(dir_.path());
    for (size_t i = 0; i < cases.size(); ++i) {
      engine.SetRouterIndex(static_cast<int>(i));
      EXPECT_EQ((engine.*query)(), cases[i].offered) << "\"" << cases[i].request << "\"";
    }
    // Other queries look at other fields.
    engine.SetRouterIndex(5);
    int offered = 0;
    for (const auto& other : fields) offered += (engine.*(other.second))() ? 1 : 0;
    EXPECT_EQ(offered, 1);
    engine.SetRouterIndex(-1);
    EXPECT_FALSE((engine.*query)());
    // An index equal to the model count lies outside the list and, like -1, offers nothing.
    engine.SetRouterIndex(static_cast<int>(cases.size()));  // outside the list
    EXPECT_FALSE((engine.*query)());
  }
}

// Trace passes text to OnTrace, with the engine as sender, only while a callback is set and
// TraceEnabled is true; exactly one of the four calls gets through.
TEST_F(TLinkKeeperTest, TraceReachesOnTraceOnlyWhileEnabled) {
  TLinkKeeper engine(dir_.path());
  engine.Trace("no callback yet");  // unset callback: skipped
  std::vector<std::pair<void*, std::string>> seen;
  engine.OnTrace = [&](void* sender, const std::string& text) { seen.emplace_back(sender, text); };
  engine.Trace("off");
  engine.TraceEnabled = true;
  engine.Trace("on");
  engine.TraceEnabled = false;
  engine.Trace("off again");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, &engine);
  EXPECT_EQ(seen[0].second, "on");
}

}  // namespace
}  // namespace lk
