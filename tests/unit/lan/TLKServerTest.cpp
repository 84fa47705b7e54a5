/*
 * Tests TLKServer from the outside with RawClient, a blocking POSIX socket client, so each byte on
 * the wire is visible. The fixture starts the server on a system-chosen port with Sample() as its
 * status, and records every action command and the client count at each connect and disconnect
 * callback. Connect and WaitForDisconnects pump the LoopDispatcher until those callbacks arrive,
 * which keeps the count checks in step with the server. The tests cover replies to every code,
 * partial and aborted headers, several clients, switching off, moving the port, refused peers, a
 * busy port and destruction with connections open.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "lan/LanProtocol.h"
#include "lan/TLKServer.h"
#include "platform/LoopDispatcher.h"
#include "support/RecordingPresenter.h"

namespace lk {
namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 10s;  // a safety net against a hang, not a timing assertion

// A plain POSIX client, so the tests see exactly the bytes on the wire.
class RawClient {
 public:
  // A failed connect does not stop the test here; it is kept in connected_ for the caller to
  // check.
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // A 10-second receive timeout makes a missing reply end in a short Read instead of a blocked
    // test.
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return connected_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void SendBytes(const std::string& bytes) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
    // would end the process.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void Send(uint32_t command) {
    const auto h = lan::EncodeRequest(command);
    SendBytes(std::string(h.begin(), h.end()));
  }
  // Exactly n bytes, or fewer when the peer closed or the safety net ran out.
  std::string Read(size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    // recv may return fewer bytes than asked, so the loop continues. A result of 0 (peer closed)
    // or -1 (error or timeout) ends it.
    while (got < n) {
      const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
  }
  struct Reply {
    lan::TResponseHeader header;
    std::string payload;
  };
  Reply Receive() {
    Reply r;
    const std::string h = Read(lan::kHeaderSize);
    EXPECT_EQ(h.size(), lan::kHeaderSize);
    if (h.size() != lan::kHeaderSize) return r;
    // The four leading and twenty trailing reserved bytes must be zero. The size check above
    // guarantees the full 40 bytes that the decode below needs.
    EXPECT_EQ(h.substr(0, 4), std::string(4, '\0'));
    EXPECT_EQ(h.substr(20), std::string(20, '\0'));
    r.header = *lan::DecodeResponse(h);
    // DataSize from the decoded header decides how many payload bytes are read next.
    r.payload = Read(r.header.DataSize);
    return r;
  }
  // True when the server closed the connection (end of stream or reset).
  bool ClosedByServer() {
    char c;
    // recv returns 0 on an orderly close, and a reset shows up as ECONNRESET.
    return ::recv(fd_, &c, 1, 0) == 0 || errno == ECONNRESET;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TAllRouterInfos Sample() {
  TAllRouterInfos i;
  i.Online = true;
  i.IP = "84.1.2.3";
  i.RouterName = "Demo Box";
  i.StatusText1 = "Line=up\r\nSpeed=16000";
  i.StatusText3 = "Uptime=3h";
  i.CanGoOffline = true;
  i.CanUserDef1 = true;
  return i;
}

class TLKServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts are taken inside the callbacks, so they show ClientCount just after the add or the
    // removal.
    server.OnClientConnected = [this](TLKServer& s) { connectedCounts.push_back(s.ClientCount()); };
    server.OnClientDisconnected = [this](TLKServer& s) {
      disconnectedCounts.push_back(s.ClientCount());
    };
    server.OnAction = [this](uint32_t command) { actions.push_back(command); };
    server.SetStatus(Sample());
    server.SetPort(0);
    server.SetActive(true);
    ASSERT_TRUE(server.Active());
    ASSERT_NE(server.LocalPort(), 0);
  }

  // Connects and waits until the server has reported the connection.
  std::unique_ptr<RawClient> Connect() {
    // Waiting for a new entry in connectedCounts ensures the server has registered the client
    // before the test checks counts or sends.
    const size_t before = connectedCounts.size();
    auto c = std::make_unique<RawClient>(server.LocalPort());
    EXPECT_TRUE(c->Connected());
    EXPECT_TRUE(ui.runUntil([&] { return connectedCounts.size() > before; }, kWait));
    return c;
  }

  bool WaitForDisconnects(size_t n) {
    return ui.runUntil([&] { return disconnectedCounts.size() >= n; }, kWait);
  }

  LoopDispatcher ui;
  test::RecordingPresenter presenter;
  std::vector<int> connectedCounts;
  std::vector<int> disconnectedCounts;
  std::vector<uint32_t> actions;
  // Declared after ui, which it holds by reference, so it is destroyed first.
  TLKServer server{ui};
};

TEST_F(TLKServerTest, EveryCommandCodeGetsItsReplyOnOneConnection) {
  auto c = Connect();
  std::vector<uint32_t> expectedActions;
  // Codes 250 to 280 include the known codes and unknown ones on both sides, all sent on one
  // connection, so no reply may close it.
  for (uint32_t command = 250; command <= 280; ++command) {
    c->Send(command);
    const RawClient::Reply r = c->Receive();
    const lan::TServerReply expected = lan::AnswerRequest(command, Sample());
    EXPECT_EQ(r.header, expected.Header) << command;
    EXPECT_EQ(r.payload, expected.Payload) << command;
    // expectedActions comes from AnswerRequest and is then pinned to the five action codes.
    if (expected.IsAction) expectedActions.push_back(command);
  }
  EXPECT_EQ(expectedActions, (std::vector<uint32_t>{256, 257, 274, 275, 276}));
  // Actions were handed to the UI thread, in order, before their replies went out.
  ASSERT_TRUE(ui.runUntil([&] { return actions.size() >= expectedActions.size(); }, kWait));
  EXPECT_EQ(actions, expectedActions);
}

TEST_F(TLKServerTest, UnknownCodeKeepsTheConnectionForTheNextRequest) {
  auto c = Connect();
  c->Send(266);
  const RawClient::Reply unknown = c->Receive();
  EXPECT_EQ(unknown.header, (lan::TResponseHeader{266, 0, 0, 0}));
  c->Send(lan::cmdGetAllInfos);
  const RawClient::Reply all = c->Receive();
  EXPECT_EQ(all.header.Status, 1u);
  EXPECT_EQ(lan::DecodeStatusBlock(all.payload), Sample());
}

TEST_F(TLKServerTest, RepliesFollowTheLatestStatus) {
  auto c = Connect();
  // SetStatus takes effect on a connection that is already open.
  server.SetStatus(TAllRouterInfos{});
  c->Send(lan::cmdGetIP);
  EXPECT_EQ(c->Receive().header, (lan::TResponseHeader{lan::cmdGetIP, 1, 0, 0}));
  c->Send(lan::cmdGetAllInfos);
  const RawClient::Reply all = c->Receive();
  EXPECT_EQ(all.payload.substr(0, 5), std::string(5, '\0'));  // offline, empty IP
  c->Send(lan::cmdIsOffline);
  EXPECT_EQ(c->Receive().header.Value, 1u);
}

TEST_F(TLKServerTest, HeaderArrivingInPiecesIsOneRequest) {
  auto c = Connect();
  const auto h = lan::EncodeRequest(lan::cmdGetRouterName);
  // The 40 header bytes arrive as 7 and then 33, and must still form one request.
  c->SendBytes(std::string(h.begin(), h.begin() + 7));
  c->SendBytes(std::string(h.begin() + 7, h.end()));
  EXPECT_EQ(c->Receive().payload, "Demo Box");
}

struct AbortCase {
  std::string name;
  size_t bytesSent;  // of a request header, before the client closes
};

class TLKServerAbortTest : public TLKServerTest, public ::testing::WithParamInterface<AbortCase> {};

// Closing while idle, after half a header, or one byte short of a full one must each remove only
// that client.
TEST_P(TLKServerAbortTest, ClosedClientIsRemovedAndOthersGoOn) {
  auto other = Connect();
  auto c = Connect();
  ASSERT_EQ(server.ClientCount(), 2);
  const auto h = lan::EncodeRequest(lan::cmdGetAllInfos);
  if (GetParam().bytesSent > 0)
    c->SendBytes(std::string(h.begin(), h.begin() + GetParam().bytesSent));
  c->Close();
  ASSERT_TRUE(WaitForDisconnects(1));
  // One disconnect, reported with one client left.
  EXPECT_EQ(disconnectedCounts, std::vector<int>{1});
  EXPECT_EQ(server.ClientCount(), 1);
  other->Send(lan::cmdIsOnline);
  EXPECT_EQ(other->Receive().header.Value, 1u);
}

INSTANTIATE_TEST_SUITE_P(Aborts, TLKServerAbortTest,
                         ::testing::Values(AbortCase{"Idle", 0}, AbortCase{"ShortHeader", 20},
                                           AbortCase{"AllButOneByte", 39}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TLKServerTest, TwoClientsAreCountedAndListed) {
  auto a = Connect();
  auto b = Connect();
  EXPECT_EQ(connectedCounts, (std::vector<int>{1, 2}));
  const std::vector<TConnectionInfo> clients = server.Clients();
  ASSERT_EQ(clients.size(), 2u);
  for (const TConnectionInfo& info : clients) {
    EXPECT_EQ(info.PeerIP, "127.0.0.1");
    // Opened <= LastCommand holds even before any command is sent.
    EXPECT_LE(info.Opened, info.LastCommand);
  }
  EXPECT_NE(clients[0].Connection, clients[1].Connection);
  b->Close();
  ASSERT_TRUE(WaitForDisconnects(1));
  EXPECT_EQ(server.ClientCount(), 1);
}

TEST_F(TLKServerTest, SwitchingOffClosesEveryConnectionAtOnce) {
  auto a = Connect();
  auto b = Connect();
  // Switching off is synchronous: when SetActive returns, every connection is closed and the count
  // is already 0.
  server.SetActive(false);
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(server.ClientCount(), 0);
  EXPECT_TRUE(a->ClosedByServer());
  EXPECT_TRUE(b->ClosedByServer());
  ASSERT_FALSE(disconnectedCounts.empty());
  EXPECT_EQ(disconnectedCounts.back(), 0);  // the label can show the new count
  // An inactive server reports LocalPort 0.
  EXPECT_EQ(server.LocalPort(), 0);
}

TEST_F(TLKServerTest, NewPortDropsConnectionsAndListensThere) {
  auto a = Connect();
  server.SetPort(server.Port());  // unchanged: nothing happens
  EXPECT_EQ(server.ClientCount(), 1);
  TLKServer probe(ui);  // finds a free port
  probe.SetPort(0);
  probe.SetActive(true);
  // The probe listens on a free port and then releases it, leaving it free for server.
  const uint16_t port = probe.LocalPort();
  probe.SetActive(false);
  // Moving the port while active closes the open connection and listens on the new port at once.
  server.SetPort(port);
  EXPECT_TRUE(a->ClosedByServer());
  EXPECT_TRUE(server.Active());
  EXPECT_EQ(server.LocalPort(), port);
  auto b = Connect();
  b->Send(lan::cmdIsOnline);
  EXPECT_EQ(b->Receive().header.Value, 1u);
}

TEST_F(TLKServerTest, RefusedPeerIsClosedAndCountedNowhere) {
  server.SetActive(false);
  // The filter is installed with the server off and applies once it is on again. Refusing every
  // address means each connection is accepted and then closed at once.
  server.SetPeerFilter([](const asio::ip::address&) { return false; });
  server.SetActive(true);
  RawClient c(server.LocalPort());
  ASSERT_TRUE(c.Connected());
  EXPECT_TRUE(c.ClosedByServer());
  // Runs any posted callbacks, so the empty connectedCounts shows that no connect report was
  // queued.
  ui.processPending();
  EXPECT_TRUE(connectedCounts.empty());
  EXPECT_EQ(server.ClientCount(), 0);
}

TEST_F(TLKServerTest, PortInUseShowsTheErrorAndStaysOff) {
  TLKServer second(ui);
  // This bind fails because the first server still holds the port.
  second.SetPort(server.LocalPort());
  second.SetActive(true);
  EXPECT_FALSE(second.Active());
  // The bind error reaches the presenter as exactly one plain message, prefixed with Server:.
  ASSERT_EQ(presenter.plain.size(), 1u);
  EXPECT_EQ(presenter.plain[0],
            "Server: " + std::make_error_code(std::errc::address_in_use).message());
}

TEST_F(TLKServerTest, DestroyingWithOpenConnectionsJoinsEverything) {
  auto a = Connect();
  auto b = Connect();
  auto other = std::make_unique<TLKServer>(ui);
  other->SetPort(0);
  other->SetActive(true);
  RawClient c(other->LocalPort());
  ASSERT_TRUE(c.Connected());
  other.reset();  // no handlers, a connection open: must return and close it
  EXPECT_TRUE(c.ClosedByServer());
}

}  // namespace
}  // namespace lk
