/*
 * Tests TUpdateLauncher, which starts the updater program "Freshen" in a program folder, serves it
 * the update channel while calling an event pump, and collects its result. The fixture writes a
 * message file in which every message text is its own name, except the start-error text, which
 * carries a %s for the reason. InstallUpdater copies the fake updater named by LK_FAKE_UPDATER
 * into place. Run fills the launcher as the main window would and counts pump calls; the pump's
 * return value says whether to keep waiting. The fake's report file of key=value lines shows what
 * it got over the channel.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/LocalQueueServer.h"
#include "desktop/TUpdateLauncher.h"
#include "i18n/MessageCatalogue.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Sets (or removes) an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // old_ stays empty when the variable was unset, which keeps "unset" apart from "set to an
    // empty string".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Restores the earlier value, or unsets the variable if there was none.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

std::map<std::string, std::string> ReadReport(const fs::path& file) {
  std::map<std::string, std::string> report;
  std::istringstream in(test::TempDir::read(file));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    // Splits each line at its first '='. A line without one maps to an empty value, and a repeated
    // key keeps its last value.
    report[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
  }
  return report;
}

class TUpdateLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string messages;
    // Texts equal to their names let a box show which message was chosen, as with "rsIPCFailed"
    // below.
    for (const std::string& name : MessageNames()) {
      if (name == "rsFreshenExecuteError")
        messages += name + "=Cannot start the updater: %s\n";
      else
        messages += name + "=" + name + "\n";
    }
    SetMessageFile(dir_.write("test.msg", messages).string());
    LoadMessages();
    fs::create_directories(program_);
  }
  void TearDown() override {
    Catalogue().ClearTexts();
    SetMessageFile("");
  }

  void InstallUpdater(const std::string& config = "") {
    const fs::path target = program_ / "Freshen";
    // Overwriting lets the result loop install again for each case; a config file is written only
    // when one is given.
    fs::copy_file(LK_FAKE_UPDATER, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all);
    if (!config.empty()) dir_.write("program/FakeUpdater.cfg", config);
  }

  // A launcher filled as the main window fills it, run with an event pump that counts.
  bool Run(TUpdateLauncher& launcher, bool keep_waiting = true) {
    launcher.Language = "English";
    launcher.DataFolder = "/data/LinkKeeper";
    launcher.ProxyHost = "proxy.lan";
    launcher.ProxyPort = 3128;
    launcher.ProxyUser = "user";
    launcher.ProxyPassword = "pass word";
    // Returning false from the pump ends the wait after that call.
    return launcher.StartUpdate([&] {
      ++pumped_;
      return keep_waiting;
    });
  }

  test::ScopedXdgHome xdg_;
  test::RecordingPresenter boxes_;
  test::TempDir dir_;
  fs::path program_ = dir_.path() / "program";
  int pumped_ = 0;
};

TEST_F(TUpdateLauncherTest, ServesTheFakeUpdaterAndTakesItsResult) {
  InstallUpdater();
  TUpdateLauncher launcher(program_, "/opt/lk/linkkeeper");
  ASSERT_TRUE(Run(launcher));
  EXPECT_GE(pumped_, 1);
  EXPECT_TRUE(boxes_.boxes.empty());

  const TUpdateRunResult result = launcher.Result();
  EXPECT_TRUE(result.Ran);
  EXPECT_TRUE(result.CheckDone);
  EXPECT_TRUE(result.RestartNeeded);
  // Without a config the fake reports a done check, a restart and the date 45000.25.
  EXPECT_EQ(result.CheckDate, 45000.25);

  const auto report = ReadReport(program_ / "FakeUpdater.out");
  // The program folder with a trailing separator, as both the working directory and program_folder
  // must read.
  const std::string folder = (program_ / "").string();
  const std::map<std::string, std::string> expected = {
      {"arg", "OnlineUpdate"},
      {"cwd", folder},
      {"start", "ok"},
      {"language", "English"},
      {"program_file", "/opt/lk/linkkeeper"},
      {"second_product", "LinkKeeper"},
      {"data_folder", "/data/LinkKeeper"},
      {"program_folder", folder},
      {"proxy_host", "proxy.lan"},
      {"proxy_user", "user"},
      {"proxy_password", "pass word"},
      {"proxy_port", "3128"},
      {"product", "LinkKeeper"},
      {"version", "LinkKeeper 2.00"},
      {"address", TUpdateLauncher::kUpdateAddress},
      {"ignore", "LKingore.dat"},
      {"reserved1", ""},
      {"reserved", "0,0,"},
      {"start_after", "no queue"},
      {"result", "ok"},
      {"end", ""},
  };
  for (const auto& [key, value] : expected) {
    ASSERT_TRUE(report.count(key)) << key;
    EXPECT_EQ(report.at(key), value) << key;
  }
  // The first ask with a 10-byte buffer got the block's size.
  EXPECT_GT(std::stoul(report.at("size_answer")), 10u);
  // The private channel name the fake learned is 32 characters long.
  EXPECT_EQ(report.at("private").size(), 32u);
  // Nothing of the channel is left behind.
  EXPECT_TRUE(fs::is_empty(xdg_.runtimeDir() / "LinkKeeper" / "ipc"));
}

TEST_F(TUpdateLauncherTest, ResultsAsTheUpdaterReportsThem) {
  struct Case {
    std::string config;
    bool done, restart;
    double date;
  };
  // A config without a restart key leaves the fake's restart flag set. "result=0" ends without
  // sending a result, so Ran is true and nothing else is set.
  const std::vector<Case> cases = {
      {"restart=0\ndone=1\ndate=45500.5\n", true, false, 45500.5},
      {"restart=1\ndone=0\ndate=0\n", false, true, 0.0},
      {"done=1\ndate=0\n", true, true, 0.0},
      {"result=0\n", false, false, 0.0},  // ends without a result
  };
  for (const Case& c : cases) {
    InstallUpdater(c.config);
    TUpdateLauncher launcher(program_);
    ASSERT_TRUE(Run(launcher)) << c.config;
    const TUpdateRunResult r = launcher.Result();
    EXPECT_TRUE(r.Ran);
    EXPECT_EQ(r.CheckDone, c.done) << c.config;
    EXPECT_EQ(r.RestartNeeded, c.restart) << c.config;
    EXPECT_EQ(r.CheckDate, c.date) << c.config;
    // On failure the fake's report is printed to help find the cause.
    if (HasFailure()) std::cerr << test::TempDir::read(program_ / "FakeUpdater.out");
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(TUpdateLauncherTest, MissingOrUnstartableUpdaterShowsTheReason) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::string reason;
  };
  // The system's error text is put into the %s of the start-error message: a missing file gives
  // the first text, a file without execute permission the second.
  const std::vector<Case> cases = {
      {"missing", [] {}, "No such file or directory"},
      {"not executable",
       [this] {
         dir_.write("program/Freshen", "#!/bin/sh\n");
         fs::permissions(program_ / "Freshen", fs::perms::owner_read | fs::perms::owner_write);
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    c.prepare();
    boxes_.boxes.clear();
    TUpdateLauncher launcher(program_);
    EXPECT_FALSE(Run(launcher)) << c.name;
    EXPECT_FALSE(launcher.Result().Ran);
    // The pump is never called, because no wait starts when the updater cannot be launched.
    EXPECT_EQ(pumped_, 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes_.boxes[0].text, "Cannot start the updater: " + c.reason);
    EXPECT_EQ(boxes_.boxes[0].kind, TMsgKind::mkError);
    EXPECT_EQ(boxes_.boxes[0].buttons, static_cast<unsigned>(mbOK));
    // A failed start leaves no channel socket behind.
    EXPECT_TRUE(fs::is_empty(xdg_.runtimeDir() / "LinkKeeper" / "ipc")) << c.name;
  }
}

TEST_F(TUpdateLauncherTest, ChannelThatCannotOpenShowsIpcFailed) {
  InstallUpdater();
  LocalQueueServer other;  // another program serves the start channel
  ASSERT_TRUE(other.CreateQueue("VS_OnlineUpdate_StartIPC", [](auto&&...) {}));
  TUpdateLauncher launcher(program_);
  EXPECT_FALSE(Run(launcher));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "rsIPCFailed");
  EXPECT_EQ(boxes_.boxes[0].kind, TMsgKind::mkError);
  // The channel is opened before the updater is started, so a failed open means there is no report
  // file.
  EXPECT_FALSE(fs::exists(program_ / "FakeUpdater.out")) << "the updater was not started";
}

TEST_F(TUpdateLauncherTest, TerminatingApplicationEndsTheWait) {
  InstallUpdater();
  TUpdateLauncher launcher(program_);
  // With the pump returning false the wait ends after one call. The run still counts as Ran, and
  // the channel is removed.
  EXPECT_TRUE(Run(launcher, /*keep_waiting=*/false));
  EXPECT_EQ(pumped_, 1);
  EXPECT_TRUE(launcher.Result().Ran);
  EXPECT_TRUE(fs::is_empty(xdg_.runtimeDir() / "LinkKeeper" / "ipc"));
  // The updater was left running; it finds no channel and ends. Reap it here (unless the
  // launcher's waiter already has), so it neither outlives its folder nor stays a zombie.
  while (::waitpid(-1, nullptr, 0) > 0) {
  }
}

// Only a regular, executable file counts: no file, a folder, and a file without execute permission
// all return false.
TEST_F(TUpdateLauncherTest, UpdaterAvailableOnlyAsAnExecutableFile) {
  EXPECT_FALSE(TUpdateLauncher::UpdaterAvailable(program_));
  fs::create_directories(program_ / "Freshen");
  fs::permissions(program_ / "Freshen", fs::perms::owner_all);
  EXPECT_FALSE(TUpdateLauncher::UpdaterAvailable(program_)) << "a folder";
  fs::remove(program_ / "Freshen");
  dir_.write("program/Freshen", "data");
  EXPECT_FALSE(TUpdateLauncher::UpdaterAvailable(program_)) << "not executable";
  InstallUpdater();
  EXPECT_TRUE(TUpdateLauncher::UpdaterAvailable(program_));
}

TEST(UpdateDataFolder, FollowsXdgDataHome) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // XDG_DATA_HOME is used only when set, non-empty and absolute; otherwise HOME/.local/share is
  // used. Either way LinkKeeper is appended.
  const std::vector<Case> cases = {
      {"/xdg/data", "/home/u", "/xdg/data/LinkKeeper"},
      {nullptr, "/home/u", "/home/u/.local/share/LinkKeeper"},
      {"", "/home/u", "/home/u/.local/share/LinkKeeper"},
      {"relative/data", "/home/u", "/home/u/.local/share/LinkKeeper"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(TUpdateLauncher::UpdateDataFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(TUpdateRunResult, LastUpdateAndRestartFollowTheReport) {
  struct Case {
    TUpdateRunResult result;
    double last_update;
    bool restart;
  };
  const double now = 46000.75;
  // Fields are {Ran, CheckDone, RestartNeeded, CheckDate}. A restart is asked only when all three
  // flags are true. The reported date is used only when the run ran and the check was done; a zero
  // date also falls back to now.
  const std::vector<Case> cases = {
      {{true, true, true, 45000.5}, 45000.5, true}, {{true, true, false, 45000.5}, 45000.5, false},
      {{true, true, true, 0.0}, now, true},        // done, but no date: now
      {{true, false, true, 45000.5}, now, false},  // not done: now, no restart
      {{false, true, true, 45000.5}, now, false},  // did not run
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.NewLastUpdate(now), c.last_update);
    EXPECT_EQ(c.result.RestartAsked(), c.restart);
  }
}

}  // namespace
}  // namespace lk
