/*
 * Tests the single-instance guard. A first TSingleInstance takes a lock file and a socket in a
 * private folder below the runtime directory. A later one finds them, shows the "already running"
 * box and sends a restore request, which the first hands to its callback on the UI dispatcher. The
 * fixture loads a two-entry message file so the box text can be checked. Further tests cover what
 * a crashed instance leaves behind, lock release on destruction, folder permissions, and which raw
 * byte sequences on the socket count as a restore.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/TCommandLineOptions.h"
#include "desktop/TSingleInstance.h"
#include "i18n/MessageCatalogue.h"
#include "platform/LoopDispatcher.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A client of the instance socket that sends raw bytes and waits until the instance has
// dealt with them (it closes the connection after handing a request on).
bool SendRawAndWaitForClose(const fs::path& socketFile, const std::string& bytes) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The value-initialised address keeps its last byte zero, so a path too long for sun_path is cut
  // short but stays terminated.
  std::strncpy(addr.sun_path, socketFile.c_str(), sizeof addr.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool closed = false;
  // The request ends with a write-side shutdown, so the instance sees end of data; that is how the
  // case without a newline can still be read as complete.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char buffer[16];
    // Any reply bytes are read and dropped until recv reports the end of the connection.
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // A poll timeout or error leaves closed false, so the caller's ASSERT fails instead of the
      // test hanging.
      if (::poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {  // end of the connection (or a reset for unread bytes)
        closed = true;
        break;
      }
    }
  }
  ::close(fd);
  // True only when the instance closed the connection within the poll timeout.
  return closed;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path messages = temp_.write("Test.msg",
                                          "rsError=Fehler\r\n"
                                          "rsAppAlwaysRunning=\" is already running.\"\r\n");
    SetMessageFile(messages.string());
    // Only two names are defined, so loading reports every other name to the presenter; clearing
    // plain afterwards lets the tests check for new plain output.
    LoadMessages();  // the names this file lacks go to the recorder
    presenter_.plain.clear();
  }
  void TearDown() override {
    // The catalogue and message file are process-wide, so they are reset for the next test.
    Catalogue().ClearTexts();
    SetMessageFile("");
  }

  // The folder holding both the lock file and the socket.
  fs::path Dir() const { return xdg_.runtimeDir() / "LinkKeeper"; }

  test::ScopedXdgHome xdg_;
  test::TempDir temp_;
  test::RecordingPresenter presenter_;
  LoopDispatcher ui_;
};

TEST_F(SingleInstanceTest, SecondStartShowsMessageAndRestoresTheFirst) {
  TSingleInstance first;  // the default folder, below XDG_RUNTIME_DIR
  EXPECT_EQ(first.LockFile().parent_path(), Dir());
  ASSERT_TRUE(first.IsFirstInstance());
  EXPECT_FALSE(first.OtherInstanceRuns());
  // A first instance is no second start, so the caller goes on starting normally.
  EXPECT_FALSE(first.CheckSecondStart(TCommandLineOptions{}));

  int restored = 0;
  bool onUiThread = false;
  // The listener must be running before the second instance sends its restore; the callback also
  // records whether it ran on the UI thread.
  ASSERT_TRUE(first.StartListening(ui_, [&] {
    ++restored;
    onUiThread = ui_.onUiThread();
  }));

  TSingleInstance second;
  EXPECT_TRUE(second.OtherInstanceRuns());
  EXPECT_FALSE(second.IsFirstInstance());
  // "/C" and "/Q" do not stop this from counting as a second start; true here comes with the box
  // below and a restore sent to the first.
  EXPECT_TRUE(second.CheckSecondStart(TCommandLineOptions::Parse({"/C", "/Q"})));

  ASSERT_EQ(presenter_.boxes.size(), 1u);
  // The expected text is the product name followed by the quoted value from SetUp's message file,
  // without the quotes.
  EXPECT_EQ(presenter_.boxes[0].text, "LinkKeeper is already running.");
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_EQ(presenter_.boxes[0].buttons, static_cast<unsigned>(mbOK));
  EXPECT_TRUE(presenter_.plain.empty());

  // The restore arrives over the socket, so the loop is pumped until the callback has run, for at
  // most ten seconds.
  EXPECT_TRUE(ui_.runUntil([&] { return restored > 0; }, 10s));
  EXPECT_EQ(restored, 1);
  EXPECT_TRUE(onUiThread);
}

TEST_F(SingleInstanceTest, MultiStartRunsAsFullInstance) {
  TSingleInstance first;
  ASSERT_TRUE(first.IsFirstInstance());
  TSingleInstance second;
  EXPECT_TRUE(second.OtherInstanceRuns());
  // "/multi" lets a second process run in full: no box, and CheckSecondStart returns false even
  // though another instance runs.
  EXPECT_FALSE(second.CheckSecondStart(TCommandLineOptions::Parse({"/multi"})));
  EXPECT_TRUE(presenter_.boxes.empty());
  // It neither holds the lock nor serves the socket of the first.
  EXPECT_FALSE(second.StartListening(ui_, [] {}));
}

TEST_F(SingleInstanceTest, FolderIsPrivate) {
  TSingleInstance first;
  struct stat st {};
  ASSERT_EQ(::stat(Dir().c_str(), &st), 0);
  // The folder must be exactly 0700; for the lock file only the group and other bits are checked
  // to be zero.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(first.LockFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(SingleInstanceTest, StaleLockAndSocketStartNormally) {
  // What a crashed instance leaves: the lock file and a socket nobody serves.
  fs::create_directories(Dir());
  // The folder gets the same 0700 mode that FolderIsPrivate expects from an instance.
  fs::permissions(Dir(), fs::perms::owner_all, fs::perm_options::replace);
  { std::ofstream(Dir() / "LinkKeeper.lock") << "x"; }
  {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (Dir() / "LinkKeeper.sock").c_str(), sizeof addr.sun_path - 1);
    // Binding without listen leaves a socket file on which every connect is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  TSingleInstance again;
  // A leftover lock file with content does not count as a running instance.
  ASSERT_TRUE(again.IsFirstInstance());
  EXPECT_FALSE(again.CheckSecondStart(TCommandLineOptions{}));
  EXPECT_TRUE(presenter_.boxes.empty());

  int restored = 0;
  ASSERT_TRUE(again.StartListening(ui_, [&] { ++restored; }));
  TSingleInstance later;
  ASSERT_TRUE(later.OtherInstanceRuns());
  // The restore reaches the new listener, so the stale socket file was replaced.
  EXPECT_TRUE(later.SendRestore());
  EXPECT_TRUE(ui_.runUntil([&] { return restored > 0; }, 10s));
}

TEST_F(SingleInstanceTest, LockIsReleasedWithTheInstance) {
  {
    TSingleInstance first;
    ASSERT_TRUE(first.IsFirstInstance());
    TSingleInstance second;
    EXPECT_TRUE(second.OtherInstanceRuns());
  }
  // Destroying the lock holder removes the socket; the second instance never owned it.
  EXPECT_FALSE(fs::exists(Dir() / "LinkKeeper.sock"));
  TSingleInstance next;
  EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(SingleInstanceTest, NoInstanceToRestore) {
  // A second start whose first instance serves no socket: the restore is not delivered.
  TSingleInstance nobody(Dir());
  EXPECT_TRUE(nobody.IsFirstInstance());
  // With the socket file gone, SendRestore has nothing to connect to and returns false.
  fs::remove(nobody.SocketFile());
  EXPECT_FALSE(nobody.SendRestore());
}

// name becomes the suffix of the generated test name; restores is whether the callback must run
// once.
struct RequestCase {
  const char* name;
  std::string bytes;
  bool restores;
};

class RestoreRequest : public SingleInstanceTest,
                       public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RestoreRequest, OnlyTheRestoreLineRestores) {
  TSingleInstance first;
  int restored = 0;
  ASSERT_TRUE(first.StartListening(ui_, [&] { ++restored; }));
  // Once the instance has closed the connection it has finished with the request, so
  // processPending runs whatever was queued without waiting.
  ASSERT_TRUE(SendRawAndWaitForClose(first.SocketFile(), GetParam().bytes));
  ui_.processPending();
  EXPECT_EQ(restored, GetParam().restores ? 1 : 0);
}

// Only the exact lowercase word "restore" counts, with or without a trailing newline, and anything
// after the first line is ignored. Longer input is refused even if it starts right: "restore" plus
// 200 spaces is 207 bytes without a newline.
INSTANTIATE_TEST_SUITE_P(Requests, RestoreRequest,
                         ::testing::Values(RequestCase{"Line", "restore\n", true},
                                           RequestCase{"WithoutNewline", "restore", true},
                                           RequestCase{"TrailingBytesAfterTheLine",
                                                       "restore\nrestore\n", true},
                                           RequestCase{"Empty", "", false},
                                           RequestCase{"OtherWord", "restorex\n", false},
                                           RequestCase{"UpperCase", "RESTORE\n", false},
                                           RequestCase{"Oversized", std::string(10000, 'r'), false},
                                           RequestCase{"LongLineStartingRight",
                                                       "restore" + std::string(200, ' '), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lk
