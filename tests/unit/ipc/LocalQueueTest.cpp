/*
 * Tests named local queues over Unix sockets. LocalQueueServer creates one socket per name in a
 * private ipc folder below the runtime directory and runs the queue's handler for each request.
 * LocalQueueClient sends a message with a stated answer size and gets back exactly that many
 * bytes. The fixture creates an "echo" queue that writes the queue name, a colon and the reversed
 * message into the answer, cut to its size. RawConnect and RawRead speak the wire protocol by
 * hand: a single byte from the server on connect, an eight-byte header from the client, then the
 * message. Further tests cover name rules, size limits, the per-queue thread limit, stale sockets
 * and Stop.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/LocalQueueClient.h"
#include "desktop/LocalQueueFd.h"
#include "desktop/LocalQueueIo.h"
#include "desktop/LocalQueueProtocol.h"
#include "desktop/LocalQueueServer.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Handlers that block until the test opens the gate, counting who is inside.
class Gate {
 public:
  // Counts the arrival and wakes WaitInside, then blocks until Open. inside_ is never decreased,
  // so it counts every entry so far.
  void Enter() {
    std::unique_lock lock(m_);
    ++inside_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return open_; });
  }
  // True once at least count handlers have entered; false after 20 seconds.
  bool WaitInside(int count) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, 20s, [&] { return inside_ >= count; });
  }
  // Once opened the gate stays open, so later Enter calls pass straight through.
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int inside_ = 0;
  bool open_ = false;
};

// A raw connection to a queue, for clients that do not follow the protocol.
lq::LocalQueueFd RawConnect(const fs::path& path) {
  lq::LocalQueueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // A failed connect leaves an invalid fd, so callers check valid() first.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) fd.reset();
  return fd;
}

std::string RawRead(int fd, size_t n) {
  std::string bytes(n, '\0');
  // The fd is made non-blocking before ReadFull, which must read all n bytes before the 20-second
  // deadline.
  lq::SetNonBlocking(fd);
  const auto status = lq::ReadFull(fd, bytes.data(), n, std::chrono::steady_clock::now() + 20s);
  // Any status other than ioOk, including the peer closing, gives the "<closed>" marker.
  return status == lq::TIoStatus::ioOk ? bytes : std::string("<closed>");
}

class LocalQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<LocalQueueServer>();
    ASSERT_TRUE(server_->CreateQueue(
        "echo", [](const std::string& queue, std::string_view message, std::span<char> answer) {
          // queue name, then the message reversed, as far as the buffer goes
          const std::string reply = queue + ":" + std::string(message.rbegin(), message.rend());
          // Only min(reply, buffer) bytes are copied. With size 8, "echo" + ":" + "cba" fills the
          // buffer exactly; a smaller buffer cuts the reply.
          std::memcpy(answer.data(), reply.data(), std::min(reply.size(), answer.size()));
        }));
  }

  test::ScopedXdgHome xdg_;
  std::unique_ptr<LocalQueueServer> server_;
  LocalQueueClient client_;
};

TEST_F(LocalQueueTest, AnswerHasExactlyTheStatedSize) {
  struct Case {
    uint32_t size;
    std::string expected;
  };
  // Size 0 gives nothing and 4 cuts to the queue name. Size 12 ends in four zero bytes, so the
  // buffer handed to the handler starts zeroed and comes back at its full size.
  const std::vector<Case> cases = {
      {0, ""},
      {4, "echo"},
      {8, "echo:cba"},
      {12, std::string("echo:cba\0\0\0\0", 12)},
  };
  for (const Case& c : cases) {
    std::string answer;
    EXPECT_EQ(client_.Send("echo", "abc", c.size, answer), TQueueResult::qrOk) << c.size;
    EXPECT_EQ(answer, c.expected) << c.size;
  }
}

TEST_F(LocalQueueTest, QueuesLiveInAPrivateFolder) {
  // Queues live in runtime/LinkKeeper/ipc, a folder the server's Folder() must report.
  const fs::path folder = xdg_.runtimeDir() / "LinkKeeper" / "ipc";
  EXPECT_EQ(server_->Folder(), folder);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // lstat checks the queue entry itself, so it must be the socket and not a link to one.
  ASSERT_EQ(::lstat((folder / "echo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST_F(LocalQueueTest, DestroyedOrUnknownQueueIsNotFound) {
  std::string answer;
  EXPECT_EQ(client_.Send("nothing", "x", 4, answer), TQueueResult::qrNoQueue);
  // DestroyQueue succeeds once; a second call on the same name returns false.
  EXPECT_TRUE(server_->DestroyQueue("echo"));
  EXPECT_FALSE(server_->DestroyQueue("echo"));
  EXPECT_FALSE(fs::exists(server_->Folder() / "echo"));
  EXPECT_EQ(client_.Send("echo", "x", 4, answer), TQueueResult::qrNoQueue);
  // A failed send leaves the answer empty.
  EXPECT_TRUE(answer.empty());
}

TEST_F(LocalQueueTest, RefusesNamesThatAreNoPlainFileName) {
  const auto handler = [](const std::string&, std::string_view, std::span<char>) {};
  // Refused names: empty, a leading dot, path separators, a space, 65 characters, and an embedded
  // NUL. A client send to any of them also finds no queue.
  for (const std::string& name :
       std::vector<std::string>{"", ".hidden", "../escape", "a/b", "sp ace", std::string(65, 'x'),
                                std::string("nul\0x", 5)}) {
    EXPECT_FALSE(server_->CreateQueue(name, handler)) << name;
    std::string answer;
    EXPECT_EQ(client_.Send(name, "", 0, answer), TQueueResult::qrNoQueue) << name;
  }
  // 64 characters is accepted, so it is the longest allowed name.
  EXPECT_TRUE(server_->CreateQueue(std::string(64, 'x'), handler));
  // A name already served by this server cannot be created again.
  EXPECT_FALSE(server_->CreateQueue("echo", handler)) << "taken";
}

TEST_F(LocalQueueTest, MessagesOverTheLimitAreRefusedCleanly) {
  struct Case {
    size_t message;
    uint32_t answer;
    TQueueResult expected;
  };
  // Messages up to 4096 bytes pass and 4097 is refused; answers up to kMaxAnswer pass. The size
  // check happens in the client or server before any handler runs, and a refused send returns an
  // empty answer.
  const std::vector<Case> cases = {
      {4096, 16, TQueueResult::qrOk},
      {4097, 16, TQueueResult::qrTooLarge},
      {100000, 16, TQueueResult::qrTooLarge},
      {10, lq::kMaxAnswer, TQueueResult::qrOk},
      {10, lq::kMaxAnswer + 1, TQueueResult::qrTooLarge},
      {10, 0xFFFFFFFFu, TQueueResult::qrTooLarge},
  };
  for (const Case& c : cases) {
    std::string answer;
    EXPECT_EQ(client_.Send("echo", std::string(c.message, 'm'), c.answer, answer), c.expected)
        << c.message << " " << c.answer;
    EXPECT_EQ(answer.size(), c.expected == TQueueResult::qrOk ? c.answer : 0u);
  }
  // After the refusals the queue still answers: "ok" reversed fits into 7 bytes exactly.
  std::string answer;
  EXPECT_EQ(client_.Send("echo", "ok", 7, answer), TQueueResult::qrOk);
  EXPECT_EQ(answer, "echo:ko");
}

TEST_F(LocalQueueTest, ClientsBreakingTheProtocolDoNotStopTheQueue) {
  const fs::path path = server_->Folder() / "echo";
  {
    // Claims a huge message: refused before anything is allocated, then closed.
    lq::LocalQueueFd fd = RawConnect(path);
    ASSERT_TRUE(fd.valid());
    // The server sends one byte as soon as it accepts, before reading a header.
    EXPECT_EQ(RawRead(fd.get(), 1), "R");
    // The header fields are {AnswerSize, MessageLength}: a 16-byte answer and a message of
    // 0xFFFFFFF0 bytes.
    const std::string header = lq::EncodeRequestHeader({16, 0xFFFFFFF0u});
    ASSERT_EQ(::send(fd.get(), header.data(), header.size(), MSG_NOSIGNAL), 8);
    // The server answers with one byte and then closes the connection.
    EXPECT_EQ(RawRead(fd.get(), 1), "L");
    EXPECT_EQ(RawRead(fd.get(), 1), "<closed>");
  }
  {
    // Half a header, then gone.
    lq::LocalQueueFd fd = RawConnect(path);
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(RawRead(fd.get(), 1), "R");
    ASSERT_EQ(::send(fd.get(), "\x10\0", 2, MSG_NOSIGNAL), 2);
  }
  {
    // A shorter message than announced, then gone.
    lq::LocalQueueFd fd = RawConnect(path);
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(RawRead(fd.get(), 1), "R");
    // The header announces a 100-byte message but only 5 follow: 8 header bytes plus "short" makes
    // 13.
    const std::string header = lq::EncodeRequestHeader({16, 100}) + "short";
    ASSERT_EQ(::send(fd.get(), header.data(), header.size(), MSG_NOSIGNAL), 13);
    EXPECT_EQ(RawRead(fd.get(), 1), "A");
  }
  std::string answer;
  // The three broken clients leave the queue serving normally.
  EXPECT_EQ(client_.Send("echo", "abc", 8, answer), TQueueResult::qrOk);
  EXPECT_EQ(answer, "echo:cba");
}

TEST_F(LocalQueueTest, SeventeenthConcurrentClientIsTurnedAway) {
  Gate gate;
  ASSERT_TRUE(server_->CreateQueue(
      "slow", [&](const std::string&, std::string_view, std::span<char> answer) {
        gate.Enter();
        answer[0] = 'k';
      }));
  // Each slot starts as qrFailed, so a client thread that never finishes its send still counts as
  // failed.
  std::vector<TQueueResult> results(lq::kDefaultMaxThreads, TQueueResult::qrFailed);
  std::vector<std::jthread> clients;
  for (unsigned i = 0; i < lq::kDefaultMaxThreads; ++i) {
    clients.emplace_back([&, i] {
      std::string answer;
      results[i] = client_.Send("slow", "x", 1, answer);
      // A wrong answer also counts as a failure, so the check below covers the content as well.
      if (answer != "k") results[i] = TQueueResult::qrFailed;
    });
  }
  // With kDefaultMaxThreads handlers blocked inside, every thread of this queue is busy.
  ASSERT_TRUE(gate.WaitInside(lq::kDefaultMaxThreads));
  std::string answer;
  EXPECT_EQ(client_.Send("slow", "x", 1, answer), TQueueResult::qrBusy);
  // Other queues have their own threads.
  EXPECT_EQ(client_.Send("echo", "x", 6, answer), TQueueResult::qrOk);
  gate.Open();
  // Clearing the vector joins the jthreads, so results is complete after this line.
  clients.clear();
  for (TQueueResult r : results) EXPECT_EQ(r, TQueueResult::qrOk);
  // With the handlers done there is room again.
  EXPECT_EQ(client_.Send("slow", "x", 1, answer), TQueueResult::qrOk);
}

TEST_F(LocalQueueTest, ClientWithoutAnswerBufferReturnsAfterTheHandler) {
  // A result message states no answer buffer; the sender must still not go on (and end)
  // before its message has been handled.
  Gate gate;
  std::atomic<bool> handled{false};
  ASSERT_TRUE(
      server_->CreateQueue("sink", [&](const std::string&, std::string_view, std::span<char>) {
        gate.Enter();
        handled = true;
      }));
  bool handled_at_return = false;
  TQueueResult result = TQueueResult::qrFailed;
  std::jthread sender([&] {
    std::string answer;
    result = client_.Send("sink", "result", 0, answer);
    // handled is read right after Send returns; true proves that Send waited for the handler even
    // with a zero answer size.
    handled_at_return = handled;
  });
  ASSERT_TRUE(gate.WaitInside(1));
  gate.Open();
  sender.join();
  EXPECT_EQ(result, TQueueResult::qrOk);
  EXPECT_TRUE(handled_at_return);
}

TEST_F(LocalQueueTest, HandlerMayDestroyItsOwnQueue) {
  ASSERT_TRUE(server_->CreateQueue(
      "once", [&](const std::string& queue, std::string_view, std::span<char> answer) {
        // The handler destroys its own queue while serving a request; this returns true and the
        // request is still answered.
        answer[0] = server_->DestroyQueue(queue) ? '1' : '0';
      }));
  std::string answer;
  EXPECT_EQ(client_.Send("once", "", 1, answer), TQueueResult::qrOk);
  EXPECT_EQ(answer, "1");
  EXPECT_EQ(client_.Send("once", "", 1, answer), TQueueResult::qrNoQueue);
}

TEST_F(LocalQueueTest, StaleSocketFileIsReplacedButALiveQueueIsNot) {
  const auto handler = [](const std::string&, std::string_view, std::span<char> answer) {
    answer[0] = '2';
  };
  // A socket file nobody listens on, as a crashed program leaves it.
  {
    // Binding without listening leaves a socket file that nobody serves.
    lq::LocalQueueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (server_->Folder() / "stale").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
  LocalQueueServer other;
  // A second server replaces the stale socket, but refuses "echo" because the fixture's server
  // still listens there.
  EXPECT_TRUE(other.CreateQueue("stale", handler));
  EXPECT_FALSE(other.CreateQueue("echo", handler));
  std::string answer;
  EXPECT_EQ(client_.Send("stale", "", 1, answer), TQueueResult::qrOk);
  EXPECT_EQ(answer, "2");
  // "echo" is still answered by the first server: "echo:z" is 6 bytes.
  EXPECT_EQ(client_.Send("echo", "z", 6, answer), TQueueResult::qrOk);
  EXPECT_EQ(answer, "echo:z");
}

TEST_F(LocalQueueTest, StopEndsSilentClientsAndRemovesTheSockets) {
  lq::LocalQueueFd silent = RawConnect(server_->Folder() / "echo");
  ASSERT_TRUE(silent.valid());
  EXPECT_EQ(RawRead(silent.get(), 1), "R");
  server_->Stop();  // must not wait for the silent client's ten seconds
  // Stop closes open connections, so the silent client sees its end.
  EXPECT_EQ(RawRead(silent.get(), 1), "<closed>");
  EXPECT_FALSE(fs::exists(server_->Folder() / "echo"));
  std::string answer;
  EXPECT_EQ(client_.Send("echo", "", 1, answer), TQueueResult::qrNoQueue);
  // A stopped server takes no new queues.
  EXPECT_FALSE(server_->CreateQueue("again", [](auto&&...) {}));
}

TEST(LocalQueueProtocol, RequestHeaderIsTwoLittleEndianWords) {
  const std::string bytes = lq::EncodeRequestHeader({0x01020304, 0x0A0B0C0D});
  // Little-endian order: 0x01020304 is written as 04 03 02 01, then the second word the same way.
  EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01\x0D\x0C\x0B\x0A", 8));
  const auto header = lq::DecodeRequestHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->AnswerSize, 0x01020304u);
  EXPECT_EQ(header->MessageLength, 0x0A0B0C0Du);
  // Decoding requires exactly eight bytes: both 7 and 9 are refused.
  EXPECT_FALSE(lq::DecodeRequestHeader(bytes.substr(0, 7)));
  EXPECT_FALSE(lq::DecodeRequestHeader(bytes + "x"));
}

}  // namespace
}  // namespace lk
