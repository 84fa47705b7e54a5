/*
 * Drives TLKClient against a real TLKServer on loopback, and against a ScriptedServer that answers
 * one request with raw bytes to test malformed replies. The fixture wires every client callback
 * into vectors and counters. Each test starts work with PollNow, SendCommand or the timer, then
 * pumps the LoopDispatcher through Until until the expected callbacks have arrived. The tests
 * cover the status poll and its change reports, failures from refused connections, unknown codes
 * and bad replies, reconnecting after a lost connection or a new host, and the periodic timer.
 */
#include <gtest/gtest.h>

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <string>
#include <thread>
#include <vector>

#include "lan/LanProtocol.h"
#include "lan/TLKClient.h"
#include "lan/TLKClientThread.h"
#include "lan/TLKServer.h"
#include "platform/LoopDispatcher.h"
#include "support/RecordingPresenter.h"

namespace lk {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;
constexpr auto kWait = 10s;  // a safety net against a hang, not a timing assertion

// Only CanGoOffline and CanUserDef2 are set, so the flag checks can tell the five flags apart.
TAllRouterInfos Sample() {
  TAllRouterInfos i;
  i.Online = true;
  i.IP = "84.1.2.3";
  i.RouterName = "Demo Box";
  i.StatusText1 = "Line=up\r\nSpeed=16000";
  i.StatusText2 = "";
  i.StatusText3 = "Uptime=3h";
  i.CanGoOffline = true;
  i.CanUserDef2 = true;
  return i;
}

// Binds port 0 to get a free port and releases it on return, so a connect there is refused until
// something listens.
uint16_t FreePort() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();
}

struct Failure {
  uint32_t command;
  uint32_t status;
  std::string text;
};

class TLKClientTest : public ::testing::Test {
 protected:
  // The server must be listening before the client is given LocalPort(), because port 0 lets the
  // system choose the port.
  void SetUp() override {
    server.SetStatus(Sample());
    server.OnAction = [this](uint32_t c) { actions.push_back(c); };
    server.SetPort(0);
    server.SetActive(true);
    ASSERT_TRUE(server.Active());
    // The middle argument must be 0 on every report; only online and ip are recorded.
    client.OnStateChange = [this](bool online, int zero, const std::string& ip) {
      EXPECT_EQ(zero, 0);
      states.emplace_back(online, ip);
    };
    client.OnStatusList1 = [this](const std::vector<std::string>& l) { lists1.push_back(l); };
    client.OnStatusList2 = [this](const std::vector<std::string>& l) { lists2.push_back(l); };
    client.OnStatusList3 = [this](const std::vector<std::string>& l) { lists3.push_back(l); };
    client.OnStatusComplete = [this] { ++completes; };
    client.OnCommandFailed = [this](TLKClientThread& t, uint32_t command, uint32_t status) {
      failures.push_back({command, status, t.ErrorText});
    };
    client.OnDisconnected = [this] { ++disconnects; };
    client.OnTrace = [this](const std::string& t) { traces.push_back(t); };
    client.SetHost("127.0.0.1");
    client.SetPort(server.LocalPort());
  }

  // Pumps ui until done returns true, and gives up with false after kWait.
  bool Until(const std::function<bool()>& done) { return ui.runUntil(done, kWait); }

  // ui comes first because server and client are built with a reference to it. Members are
  // destroyed in reverse order, so client goes before server and ui goes last.
  LoopDispatcher ui;
  test::RecordingPresenter presenter;
  TLKServer server{ui};
  std::vector<uint32_t> actions;
  std::vector<std::pair<bool, std::string>> states;
  std::vector<std::vector<std::string>> lists1, lists2, lists3;
  int completes = 0;
  int disconnects = 0;
  std::vector<Failure> failures;
  std::vector<std::string> traces;
  TLKClient client{ui};
};

TEST_F(TLKClientTest, StatusIsDeliveredAndAnIdenticalOneRaisesNoStateReport) {
  client.PollNow();
  ASSERT_TRUE(Until([&] { return completes == 1; }));
  // Status texts are split at CRLF, so StatusText1 gives two entries and an empty text gives an
  // empty list.
  EXPECT_EQ(states, (std::vector<std::pair<bool, std::string>>{{true, "84.1.2.3"}}));
  EXPECT_EQ(lists1.back(), (std::vector<std::string>{"Line=up", "Speed=16000"}));
  EXPECT_TRUE(lists2.back().empty());
  EXPECT_EQ(lists3.back(), std::vector<std::string>{"Uptime=3h"});
  EXPECT_EQ(client.RouterName, "Demo Box");
  EXPECT_EQ(client.Infos, Sample());
  EXPECT_TRUE(client.CanGoOffline && client.CanUserDef2);
  EXPECT_FALSE(client.CanGoOnline || client.CanUserDef1 || client.CanUserDef3);
  // For this Sample the status block is 1 + 20 + 5 + 8 + 8 + 20 + 0 + 9 = 71 bytes, so the trace
  // ends in DataSize: 71.
  EXPECT_EQ(traces.back(), "command: 264 Response: 1 DataSize: " +
                               std::to_string(lan::EncodeStatusBlock(Sample()).size()));

  // The same status again completes and re-delivers the lists, but raises no second state report.
  client.PollNow();
  ASSERT_TRUE(Until([&] { return completes == 2; }));
  EXPECT_EQ(states.size(), 1u);
  EXPECT_EQ(lists1.size(), 2u);
  EXPECT_EQ(lists3.size(), 2u);

  // A changed status does raise a report: going offline reports false with an empty IP.
  server.SetStatus(TAllRouterInfos{});
  client.PollNow();
  ASSERT_TRUE(Until([&] { return completes == 3; }));
  EXPECT_EQ(states.back(), (std::pair<bool, std::string>{false, ""}));
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(disconnects, 0);
}

TEST_F(TLKClientTest, UnreachableServerFailsTwicePerPollAndRecovers) {
  const uint16_t port = FreePort();
  client.SetPort(port);
  client.PollNow();
  // One poll on a refused port yields at least two failures, each for cmdGetAllInfos with status 0
  // and the system's text for a refused connection.
  ASSERT_TRUE(Until([&] { return failures.size() >= 2; }));
  for (const Failure& f : failures) {
    EXPECT_EQ(f.command, uint32_t{lan::cmdGetAllInfos});
    EXPECT_EQ(f.status, 0u);
    EXPECT_EQ(f.text, std::make_error_code(std::errc::connection_refused).message());
  }
  // SetPort on an active server moves its listener, so the client's configured port now reaches
  // it.
  server.SetPort(port);  // the server comes back
  ASSERT_TRUE(server.Active());
  client.PollNow();
  EXPECT_TRUE(Until([&] { return completes == 1; }));
}

TEST_F(TLKClientTest, LostConnectionClearsTheCopyAndTheNextPollReconnects) {
  client.PollNow();
  ASSERT_TRUE(Until([&] { return completes == 1; }));
  // The port is kept so the server can reopen where the client still points, since the port was
  // first picked by the system.
  const uint16_t port = server.LocalPort();
  server.SetActive(false);
  client.PollNow();
  // The poll over the closed connection causes both the disconnect and a failure, and the client's
  // copy of the status is emptied.
  ASSERT_TRUE(Until([&] { return disconnects == 1 && !failures.empty(); }));
  EXPECT_EQ(client.IP, "");
  EXPECT_FALSE(client.Online);
  EXPECT_EQ(client.RouterName, "");
  EXPECT_EQ(client.StatusText1, "");
  EXPECT_FALSE(client.CanGoOffline);
  server.SetPort(port);
  server.SetActive(true);
  ASSERT_TRUE(server.Active());
  client.PollNow();
  ASSERT_TRUE(Until([&] { return completes == 2; }));
  EXPECT_EQ(client.IP, "84.1.2.3");
}

TEST_F(TLKClientTest, ActionsReachTheServerAndTraceTheirReply) {
  // Actions get status 1 and no payload, reach OnAction in the order they were sent, and never
  // count as a completed status poll.
  for (uint32_t c : {256u, 257u, 274u, 275u, 276u}) client.SendCommand(c);
  ASSERT_TRUE(Until([&] { return traces.size() == 5 && actions.size() == 5; }));
  EXPECT_EQ(traces[0], "command: 256 Response: 1 DataSize: 0");
  EXPECT_EQ(traces[4], "command: 276 Response: 1 DataSize: 0");
  EXPECT_EQ(actions, (std::vector<uint32_t>{256, 257, 274, 275, 276}));
  EXPECT_EQ(completes, 0);
}

TEST_F(TLKClientTest, UnknownCommandIsAFailureWithItsStatus) {
  client.SendCommand(266);
  ASSERT_TRUE(Until([&] { return failures.size() == 1; }));
  EXPECT_EQ(failures[0].command, 266u);
  EXPECT_EQ(failures[0].status, 0u);
  // The server did answer, with status 0, so this failure carries no transport error and ErrorText
  // stays empty.
  EXPECT_EQ(failures[0].text, "");
  client.PollNow();  // the connection is still good
  EXPECT_TRUE(Until([&] { return completes == 1; }));
  EXPECT_EQ(disconnects, 0);
}

TEST_F(TLKClientTest, NewHostDropsTheConnection) {
  client.PollNow();
  ASSERT_TRUE(Until([&] { return completes == 1; }));
  // Changing the host drops the open connection, which is reported once, and the next poll
  // connects afresh.
  client.SetHost("localhost");
  client.PollNow();
  ASSERT_TRUE(Until([&] { return completes == 2; }));
  EXPECT_EQ(disconnects, 1);
}

TEST_F(TLKClientTest, TimerPollsWhileActive) {
  // With the client active, the timer repeats polls without PollNow; switching the client off
  // disables the timer.
  client.SetInterval(5);
  client.SetActive(true);
  ASSERT_TRUE(Until([&] { return completes >= 3; }));
  client.SetActive(false);
  EXPECT_FALSE(client.Timer().Enabled());
}

// A server that answers the first request with scripted bytes and closes.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string reply)
      : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // Serves a single connection, and skips each later step once an error has occurred; nothing is
    // recorded.
    thread_ = std::jthread([this, reply = std::move(reply)] {
      std::error_code ec;
      tcp::socket s(io_);
      acceptor_.accept(s, ec);
      std::array<char, lan::kHeaderSize> request;
      if (!ec) asio::read(s, asio::buffer(request), ec);
      if (!ec) asio::write(s, asio::buffer(reply), ec);
    });
  }
  uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::jthread thread_;
};

// Encodes a cmdGetAllInfos response header with the given status and DataSize, and value 0.
std::string Header(uint32_t status, uint32_t size) {
  lan::TResponseHeader h{lan::cmdGetAllInfos, status, size, 0};
  const auto b = lan::EncodeResponse(h);
  return std::string(b.begin(), b.end());
}

struct BadReply {
  std::string name;
  std::string bytes;
  std::string text;  // expected error text, "" for any
};

class TLKClientBadReplyTest : public TLKClientTest,
                              public ::testing::WithParamInterface<BadReply> {};

// A bad reply must leave no trace in the client: no completion, no state report, and Infos still
// at its default.
TEST_P(TLKClientBadReplyTest, IsAFailureAndNothingIsTakenOver) {
  ScriptedServer fake(GetParam().bytes);
  client.SetPort(fake.Port());
  client.PollNow();
  ASSERT_TRUE(Until([&] { return !failures.empty(); }));
  EXPECT_EQ(failures[0].command, uint32_t{lan::cmdGetAllInfos});
  if (!GetParam().text.empty()) {
    EXPECT_EQ(failures[0].text, GetParam().text);
  }
  EXPECT_EQ(completes, 0);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(client.Infos, TAllRouterInfos{});
}

// BlockLengthsPastPayload sends a complete 9-byte payload that DecodeStatusBlock must reject.
// ClosedMidHeader sends 12 of the 40 header bytes, and its error text is not pinned.
INSTANTIATE_TEST_SUITE_P(
    Replies, TLKClientBadReplyTest,
    ::testing::Values(BadReply{"OversizedDataSize", Header(1, lan::kMaxDataSize + 1),
                               "protocol error: reply too large"},
                      BadReply{"HugeDataSize", Header(1, 0xFFFFFFFF),
                               "protocol error: reply too large"},
                      BadReply{"BlockLengthsPastPayload",
                               Header(1, 9) + std::string("\x01\xff\xff\x00\x00", 5) + "abcd",
                               "malformed status block"},
                      BadReply{"ClosedMidHeader", Header(1, 0).substr(0, 12), ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lk
