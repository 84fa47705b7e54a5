/*
 * Checks LanExchange, the one-shot client call that sends a request header for a command and
 * returns a TExchangeResult, against two servers. A real TLKServer proves a full round trip of the
 * status block and the reply to an unknown code. A ScriptedServer replies with hand-built bytes,
 * which checks how the reply's status and DataSize bound what is read, with Ok and ErrorText
 * agreeing in every case. A last test connects to a port where nothing listens.
 */
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <string>
#include <thread>

#include "lan/LanExchange.h"
#include "lan/TLKServer.h"
#include "platform/LoopDispatcher.h"

namespace lk::lan {
namespace {

using asio::ip::tcp;

// Little-endian four-byte encoding built byte by byte, so the tests do not depend on host byte
// order: 0x108 becomes 08 01 00 00.
std::string U32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// Answers one request with scripted bytes, then closes.
class ScriptedServer {
 public:
  // Binds port 0 on loopback so the system picks a free port, which Port() can report before any
  // client connects.
  explicit ScriptedServer(std::string reply)
      : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // The thread serves exactly one connection and returns early on any error, leaving received at
    // 0. Because thread_ is declared after io_ and acceptor_, it is destroyed, and so joined,
    // before them.
    thread_ = std::jthread([this, reply = std::move(reply)] {
      std::error_code ec;
      tcp::socket s(io_);
      acceptor_.accept(s, ec);
      if (ec) return;
      std::array<char, kHeaderSize> request;
      asio::read(s, asio::buffer(request), ec);
      if (ec) return;
      // asio::read either fills the whole buffer or sets ec, so a full header is present and
      // DecodeRequest yields a value.
      received = *DecodeRequest({request.data(), request.size()});
      asio::write(s, asio::buffer(reply), ec);
    });
  }
  uint16_t Port() const { return acceptor_.local_endpoint().port(); }

  uint32_t received = 0;  // read after the exchange, when the thread is done

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::jthread thread_;

 public:
  void Join() { thread_.join(); }
};

// Builds a 40-byte response header by hand rather than with EncodeResponse: four zero bytes, then
// command, status, data size and value, then twenty zero bytes.
std::string Header(uint32_t command, uint32_t status, uint32_t size, uint32_t value) {
  return std::string(4, '\0') + U32(command) + U32(status) + U32(size) + U32(value) +
         std::string(20, '\0');
}

TEST(LanExchange, ReadsTheStatusBlockFromTheServer) {
  LoopDispatcher ui;
  TLKServer server(ui);
  TAllRouterInfos status;
  status.Online = true;
  status.IP = "84.1.2.3";
  status.StatusText2 = "A=1\r\nB=2";
  status.CanUserDef3 = true;
  server.SetStatus(status);
  server.SetPort(0);
  server.SetActive(true);
  ASSERT_TRUE(server.Active());
  const TExchangeResult r = LanExchange("127.0.0.1", server.LocalPort(), cmdGetAllInfos);
  ASSERT_TRUE(r.Ok) << r.ErrorText;
  EXPECT_EQ(r.Header.Status, 1u);
  EXPECT_EQ(DecodeStatusBlock(r.Payload), status);
  // Code 270 is answered, not refused: the command is echoed with status 0 and no payload. The
  // host name localhost is accepted as well as an address.
  const TExchangeResult unknown = LanExchange("localhost", server.LocalPort(), 270);
  ASSERT_TRUE(unknown.Ok) << unknown.ErrorText;
  EXPECT_EQ(unknown.Header, (TResponseHeader{270, 0, 0, 0}));
}

struct ScriptCase {
  std::string name;
  std::string reply;
  bool ok;
  std::string payload;
};

class LanExchangeScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(LanExchangeScriptTest, ReplyIsReadWithinItsBounds) {
  ScriptedServer fake(GetParam().reply);
  const TExchangeResult r = LanExchange("127.0.0.1", fake.Port(), cmdGetIP);
  // Joining first makes the thread's write to received visible before it is compared.
  fake.Join();
  EXPECT_EQ(fake.received, uint32_t{cmdGetIP});
  EXPECT_EQ(r.Ok, GetParam().ok) << r.ErrorText;
  EXPECT_EQ(r.ErrorText.empty(), GetParam().ok);
  EXPECT_EQ(r.Payload, GetParam().payload);
}

// Both size cases fail on DataSize alone. ShortHeader sends 30 of the 40 header bytes and
// PayloadCutShort sends 3 of the 10 promised payload bytes before the server closes, so both of
// those fail on a short read.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LanExchangeScriptTest,
    ::testing::Values(
        ScriptCase{"TextReply", Header(cmdGetIP, 1, 3, 0) + "1.2", true, "1.2"},
        // Status 0: a DataSize is not followed by a payload and is not read.
        ScriptCase{"StatusZeroIgnoresDataSize", Header(cmdGetIP, 0, 5, 0), true, ""},
        ScriptCase{"OversizedDataSize", Header(cmdGetIP, 1, kMaxDataSize + 1, 0) + "x", false, ""},
        ScriptCase{"HugeDataSize", Header(cmdGetIP, 1, 0xFFFFFFFF, 0), false, ""},
        ScriptCase{"ShortHeader", Header(cmdGetIP, 1, 0, 0).substr(0, 30), false, ""},
        ScriptCase{"PayloadCutShort", Header(cmdGetIP, 1, 10, 0) + "abc", false, ""}),
    [](const auto& info) { return info.param.name; });

TEST(LanExchange, UnreachableServerIsAnError) {
  uint16_t port;
  {
    // The probe takes a free port and releases it when the block ends, so a later connect there is
    // refused.
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port = probe.local_endpoint().port();
  }
  const TExchangeResult r = LanExchange("127.0.0.1", port, cmdGetAllInfos);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.ErrorText, std::make_error_code(std::errc::connection_refused).message());
}

}  // namespace
}  // namespace lk::lan
