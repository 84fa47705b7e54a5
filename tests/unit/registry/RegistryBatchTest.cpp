/*
 * These tests cover batches on Registry and on TTheRegIniFile, which gather changes in memory and
 * write the settings file once when the outermost batch ends. FileRewrites counts the renames that
 * replace user.reg, so each test can tell how many writes happened. Stored reads through a fresh
 * Registry, so it sees only what is on disk. The cases cover reads inside a batch, nesting and
 * copies sharing one tree, merging with another writer, a batch with no real change, and ends by
 * End, by leaving scope or an exception, or by the last copy going. They also cover a file that
 * cannot be written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "shell/TTheRegIniFile.h"
#include "support/TempDir.h"
#include "unit/registry/FileRewrites.h"

namespace lk {
namespace {
namespace fs = std::filesystem;

const std::string kKey = "Software\\Velmora Software\\LinkKeeper\\Settings";

// String values are stored with their terminating zero byte, so any data compared with a stored
// string has to include it.
std::string Text(const std::string& s) { return s + '\0'; }

class RegistryBatch : public ::testing::Test {
 protected:
  // Without an inotify watch, every rewrite count below would be zero and would prove nothing.
  void SetUp() override { ASSERT_TRUE(rewrites_.Watching()); }

  // What another program sees: a fresh object reads the file anew.
  std::optional<std::string> Stored(const std::string& key, const std::string& name) {
    const auto v = Registry(file_).QueryValue(key, name);
    if (!v) return std::nullopt;
    return v->data;
  }

  test::TempDir dir_;
  fs::path file_ = dir_ / "user.reg";
  // Members are initialised in declaration order, so dir_ has to come before file_, and file_
  // before the watch on its folder.
  test::FileRewrites rewrites_{file_};
};

TEST_F(RegistryBatch, WritesTheFileOnceAtTheEndAndReadsSeeTheChangesMeanwhile) {
  Registry reg(file_);
  {
    Registry::Batch batch(reg);
    EXPECT_TRUE(reg.InUpdate());
    ASSERT_TRUE(reg.CreateKey(kKey));
    for (const char* name : {"Top", "Left", "Width", "Height"}) {
      ASSERT_TRUE(reg.SetValue(kKey, name, RegType::String, Text(name)));
    }
    // Setting Top again keeps its first place, which is why ValueNames lists it first.
    ASSERT_TRUE(reg.SetValue(kKey, "Top", RegType::String, Text("10")));
    ASSERT_TRUE(reg.DeleteValue(kKey, "Height"));

    EXPECT_EQ(rewrites_.Count(), 0);
    // No file exists until the end, but reads on the same object already see the batch's changes.
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(reg.KeyExists(kKey));
    EXPECT_EQ(reg.ValueNames(kKey), (std::vector<std::string>{"Top", "Left", "Width"}));
    EXPECT_EQ(reg.QueryValue(kKey, "Top")->data, Text("10"));
    EXPECT_EQ(Stored(kKey, "Top"), std::nullopt);  // not in the file yet
    // The scope is left after End, which adds no second write, as the count of one below shows.
    EXPECT_TRUE(batch.End());
  }
  EXPECT_FALSE(reg.InUpdate());
  EXPECT_EQ(rewrites_.Count(), 1);
  EXPECT_EQ(Registry(file_).ValueNames(kKey), (std::vector<std::string>{"Top", "Left", "Width"}));
  EXPECT_EQ(Stored(kKey, "Top"), Text("10"));
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  // The written file is private, with mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2)
      << "only the file and its lock, no temp file";
}

TEST_F(RegistryBatch, NestedBatchesAndCopiesWriteOnceAtTheOutermostEnd) {
  Registry reg(file_);
  Registry copy = reg;  // shares the tree, so it is in the batch as well
  reg.BeginUpdate();
  ASSERT_TRUE(reg.CreateKey(kKey));
  {
    Registry::Batch inner(copy);
    ASSERT_TRUE(copy.SetValue(kKey, "A", RegType::String, Text("1")));
  }
  // The inner batch's end lowers only the shared depth. The outer BeginUpdate keeps the update
  // open, so nothing has been written yet.
  EXPECT_TRUE(reg.InUpdate());
  ASSERT_TRUE(reg.SetValue(kKey, "B", RegType::Binary, "\x01\x02"));
  EXPECT_EQ(rewrites_.Count(), 0);
  EXPECT_TRUE(reg.EndUpdate());
  EXPECT_EQ(rewrites_.Count(), 1);
  EXPECT_EQ(Stored(kKey, "A"), Text("1"));
  EXPECT_EQ(Stored(kKey, "B"), "\x01\x02");
  EXPECT_FALSE(reg.EndUpdate()) << "no batch left to end";
}

TEST_F(RegistryBatch, AnotherWritersChangesMadeDuringTheBatchAreKept) {
  {
    Registry setup(file_);
    ASSERT_TRUE(setup.CreateKey(kKey));
    ASSERT_TRUE(setup.SetValue(kKey, "Mine", RegType::String, Text("old")));
    ASSERT_TRUE(setup.SetValue(kKey, "Theirs", RegType::String, Text("old")));
  }
  Registry reg(file_);
  Registry other(file_);  // its own cache: stands for a second instance
  Registry::Batch batch(reg);
  ASSERT_TRUE(reg.SetValue(kKey, "Mine", RegType::String, Text("new")));
  // This writes straight to the file while reg's batch is still open.
  ASSERT_TRUE(other.SetValue(kKey, "Theirs", RegType::String, Text("new")));
  ASSERT_TRUE(other.CreateKey(kKey + "\\Other"));
  // The batch's reads follow the file and keep the batch's own change.
  EXPECT_EQ(reg.QueryValue(kKey, "Theirs")->data, Text("new"));
  EXPECT_EQ(reg.QueryValue(kKey, "Mine")->data, Text("new"));
  // Drains the events from the other object's writes, so the next count sees only the batch's end.
  rewrites_.Count();
  // End applies the batch's changes to the file as it is now, so the other writer's value and its
  // new key survive.
  EXPECT_TRUE(batch.End());
  EXPECT_EQ(rewrites_.Count(), 1);
  EXPECT_EQ(Stored(kKey, "Mine"), Text("new"));
  EXPECT_EQ(Stored(kKey, "Theirs"), Text("new"));
  EXPECT_TRUE(Registry(file_).KeyExists(kKey + "\\Other"));
}

TEST_F(RegistryBatch, AChangeWhoseKeyAnotherWriterDeletedIsReportedAndTheRestWritten) {
  Registry reg(file_);
  Registry other(file_);
  ASSERT_TRUE(reg.CreateKey(kKey));
  ASSERT_TRUE(reg.CreateKey("Software\\Gone"));
  Registry::Batch batch(reg);
  ASSERT_TRUE(reg.SetValue("Software\\Gone", "Lost", RegType::String, Text("x")));
  ASSERT_TRUE(reg.SetValue(kKey, "Kept", RegType::String, Text("y")));
  ASSERT_TRUE(other.DeleteKey("Software\\Gone"));
  // End reports false because one change's key has gone. That value is not written and the key is
  // not recreated, while the other change is still written.
  EXPECT_FALSE(batch.End());
  EXPECT_FALSE(Registry(file_).KeyExists("Software\\Gone"));
  EXPECT_EQ(Stored(kKey, "Kept"), Text("y"));
}

TEST_F(RegistryBatch, NothingChangedWritesNothing) {
  Registry reg(file_);
  ASSERT_TRUE(reg.CreateKey(kKey));
  ASSERT_TRUE(reg.SetValue(kKey, "A", RegType::String, Text("1")));
  EXPECT_EQ(rewrites_.Count(), 2) << "without a batch, each change is a rewrite";
  Registry::Batch batch(reg);
  // Creating an existing key, setting identical data and a failed delete are all no change, so the
  // end writes nothing.
  ASSERT_TRUE(reg.CreateKey(kKey));
  ASSERT_TRUE(reg.SetValue(kKey, "A", RegType::String, Text("1")));
  EXPECT_FALSE(reg.DeleteValue(kKey, "Missing"));
  EXPECT_TRUE(batch.End());
  EXPECT_EQ(rewrites_.Count(), 0);
}

TEST_F(RegistryBatch, AScopeLeftByAnExceptionStillWritesWhatWasChangedBefore) {
  Registry reg(file_);
  try {
    Registry::Batch batch(reg);
    ASSERT_TRUE(reg.CreateKey(kKey));
    ASSERT_TRUE(reg.SetValue(kKey, "Before", RegType::String, Text("1")));
    // Unwinding destroys the batch, and its end writes the changes made so far.
    throw std::runtime_error("halfway");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(reg.InUpdate());
  EXPECT_EQ(rewrites_.Count(), 1);
  EXPECT_EQ(Stored(kKey, "Before"), Text("1"));
}

TEST_F(RegistryBatch, ABatchNeverEndedIsWrittenWhenTheLastCopyGoes) {
  {
    Registry reg(file_);
    reg.BeginUpdate();
    ASSERT_TRUE(reg.CreateKey(kKey));
    ASSERT_TRUE(reg.SetValue(kKey, "A", RegType::String, Text("1")));
    EXPECT_EQ(rewrites_.Count(), 0);
  }
  EXPECT_EQ(rewrites_.Count(), 1);
  EXPECT_EQ(Stored(kKey, "A"), Text("1"));
}

TEST_F(RegistryBatch, AFileThatCannotBeWrittenFailsTheEnd) {
  // A file in place of the settings folder: nothing can be written below it.
  const fs::path blocked = dir_.write("blocked", "x") / "user.reg";
  Registry reg(blocked);
  Registry::Batch batch(reg);
  EXPECT_TRUE(reg.CreateKey(kKey));  // the batch's tree takes it
  EXPECT_TRUE(reg.SetValue(kKey, "A", RegType::String, Text("1")));
  EXPECT_FALSE(batch.End());
  EXPECT_FALSE(reg.KeyExists(kKey)) << "reads follow the file again";
}

// The store's batch keeps its error reporting: each write as before, the end's failure
// in ErrorCode.
class RegIniBatch : public RegistryBatch {
 protected:
  // Both stores get the same Area and Section, so the second reads what the first wrote.
  void Prepare(TTheRegIniFile& store) {
    store.Area = "\\Software\\Velmora Software\\LinkKeeper\\";
    store.Section = "Settings";
  }
};

TEST_F(RegIniBatch, WritesOnceAndKeepsErrorCodeOk) {
  Registry reg(file_);
  TTheRegIniFile store(reg);
  Prepare(store);
  {
    TTheRegIniFile::Batch batch(store);
    store.WriteString("RouterIP", "10.0.0.1");
    store.WriteInteger("RefreshInterval", 30000);
    store.WriteBool("TraceModus", true);
    // The data holds a zero byte, which has to be kept as binary.
    store.WriteBinary("RouterPassword", std::string("\x00\x01", 2));
    EXPECT_EQ(store.ReadString("RouterIP", ""), "10.0.0.1");
    EXPECT_EQ(rewrites_.Count(), 0);
  }
  // A successful end leaves ErrorCode at ecOk.
  EXPECT_EQ(store.ErrorCode(), TTheRegIniFile::ecOk);
  EXPECT_EQ(rewrites_.Count(), 1);
  Registry fresh(file_);
  TTheRegIniFile again(fresh);
  Prepare(again);
  EXPECT_EQ(again.ReadString("RouterIP", ""), "10.0.0.1");
  EXPECT_EQ(again.ReadInteger("RefreshInterval", 0), 30000);
  EXPECT_TRUE(again.ReadBool("TraceModus", false));
}

TEST_F(RegIniBatch, AnEndThatCannotWriteSetsWriteFailed) {
  const fs::path blocked = dir_.write("blocked", "x") / "user.reg";
  Registry reg(blocked);
  TTheRegIniFile store(reg);
  Prepare(store);
  store.WriteString("Plain", "x");  // without a batch, as before
  EXPECT_EQ(store.ErrorCode(), TTheRegIniFile::ecWriteFailed);
  {
    TTheRegIniFile::Batch batch(store);
    store.WriteString("RouterIP", "10.0.0.1");
    // Inside the batch the write reaches only the tree in memory, so ErrorCode stays ecOk until
    // the end tries the file.
    EXPECT_EQ(store.ErrorCode(), TTheRegIniFile::ecOk);
  }
  // The failed write at the end of the batch sets ecWriteFailed.
  EXPECT_EQ(store.ErrorCode(), TTheRegIniFile::ecWriteFailed);
}

}  // namespace
}  // namespace lk
