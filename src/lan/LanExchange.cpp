/*
 * Chains these steps as asio callbacks on a local io_context: resolve, connect, write the request
 * header, read the reply header and, when needed, read the payload. The context runs on the
 * calling thread for at most the time-out. The handlers capture the locals by reference. Both fail
 * and done set finished, so anything still unfinished when run_for returns is reported as a
 * time-out.
 */
#include "lan/LanExchange.h"

#include <array>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

namespace lk::lan {

using asio::ip::tcp;

TExchangeResult LanExchange(const std::string& host, uint16_t port, uint32_t command,
                            std::chrono::milliseconds timeout) {
  TExchangeResult result;
  asio::io_context io;
  tcp::resolver resolver(io);
  tcp::socket socket(io);
  const THeaderBytes request = EncodeRequest(command);
  std::array<char, kHeaderSize> header{};
  bool finished = false;

  auto fail = [&](const std::string& text) {
    result.ErrorText = text;
    result.Payload.clear();  // nothing half-read is handed on
    finished = true;
  };
  auto done = [&] {
    result.Ok = true;
    finished = true;
  };

  resolver.async_resolve(
      host, std::to_string(port), [&](std::error_code ec, tcp::resolver::results_type found) {
        if (ec) return fail(ec.message());
        asio::async_connect(socket, found, [&](std::error_code ec, const tcp::endpoint&) {
          if (ec) return fail(ec.message());
          asio::async_write(socket, asio::buffer(request), [&](std::error_code ec, size_t) {
            if (ec) return fail(ec.message());
            asio::async_read(socket, asio::buffer(header), [&](std::error_code ec, size_t) {
              if (ec) return fail(ec.message());
              // The buffer holds exactly kHeaderSize bytes, so DecodeResponse cannot return
              // nullopt here.
              result.Header = *DecodeResponse({header.data(), header.size()});
              // With Status 0 or DataSize 0 no payload is read, and the reply ends with the
              // header.
              if (result.Header.Status == 0 || result.Header.DataSize == 0) return done();
              if (result.Header.DataSize > kMaxDataSize) {
                return fail("protocol error: reply of " + std::to_string(result.Header.DataSize) +
                            " bytes");
              }
              result.Payload.resize(result.Header.DataSize);
              asio::async_read(socket, asio::buffer(result.Payload),
                               [&](std::error_code ec, size_t) {
                                 if (ec) return fail(ec.message());
                                 done();
                               });
            });
          });
        });
      });
  io.run_for(timeout);
  // Also reached when the peer stalls after connecting; fail then drops any payload read so far.
  if (!finished) fail(std::make_error_code(std::errc::timed_out).message());
  std::error_code ignored;
  socket.close(ignored);
  return result;
}

}  // namespace lk::lan
