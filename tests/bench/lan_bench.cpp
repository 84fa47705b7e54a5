// The LAN status server on loopback: cmdGetAllInfos requests per second and the 99th
// percentile latency for 1, 8 and 64 concurrent clients, each on its own connection.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "lan/LanProtocol.h"
#include "lan/TLKServer.h"
#include "platform/LoopDispatcher.h"

namespace {

// Three status lists of ten values, like a real router's pages.
lk::TAllRouterInfos RealisticStatus() {
  lk::TAllRouterInfos s;
  s.Online = true;
  s.IP = "203.0.113.161";
  s.RouterName = "LinkKeeper Demo Router";
  std::string* lists[] = {&s.StatusText1, &s.StatusText2, &s.StatusText3};
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < 10; ++i) {
      if (i > 0) *lists[l] += "\r\n";
      *lists[l] += "Value name " + std::to_string(l) + "." + std::to_string(i) + "=" +
                   std::to_string(1000 + i * 37) + " kbit/s";
    }
  }
  s.CanGoOnline = s.CanGoOffline = s.CanUserDef1 = true;
  return s;
}

struct Served {
  Served() {
    // The clients never use a fixed port: they connect to whatever LocalPort() reports.
    server.SetStatus(RealisticStatus());
    server.SetPort(0);
    server.SetActive(true);
  }
  lk::LoopDispatcher ui;
  // Declared after ui, so ui is constructed first and destroyed last, outliving the server that is
  // built from it.
  lk::TLKServer server{ui};
};

Served& Server() {
  // One server for every benchmark thread; the static is initialized once even when 64 threads
  // call Server() at the same time.
  static Served served;
  return served;
}

bool ReadAll(int fd, char* to, size_t n) {
  while (n > 0) {
    const ssize_t r = ::recv(fd, to, n, 0);
    // Zero (peer closed) or an error ends the read as a failure; a short read just loops until all
    // n bytes are in.
    if (r <= 0) return false;
    to += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

void BM_GetAllInfos(benchmark::State& state) {
  const uint16_t port = Server().server.LocalPort();
  // Runs on each benchmark thread, so every thread has its own connection to the shared server.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    state.SkipWithError("connect failed");
    ::close(fd);
    return;
  }
  const auto request = lk::lan::EncodeRequest(lk::lan::cmdGetAllInfos);
  std::string reply(64 * 1024, '\0');
  std::vector<double> latencies;
  latencies.reserve(1 << 20);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != 40 ||
        !ReadAll(fd, reply.data(), lk::lan::kHeaderSize)) {
      state.SkipWithError("exchange failed");
      break;
    }
    // The header is read first to learn DataSize; the body then goes into the same buffer over the
    // header, and a reply larger than the 64 KiB buffer ends the run.
    const auto header = lk::lan::DecodeResponse({reply.data(), lk::lan::kHeaderSize});
    if (!header || header->DataSize > reply.size() ||
        !ReadAll(fd, reply.data(), header->DataSize)) {
      state.SkipWithError("bad reply");
      break;
    }
    latencies.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  ::close(fd);
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    // Takes the sample 99 % of the way up the sorted list, clamped to the last one: for 1000
    // samples, min(999, 990) = 990.
    const double p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    // kAvgThreads averages the per-thread p99 values instead of summing them.
    state.counters["p99_us"] = benchmark::Counter(p99, benchmark::Counter::kAvgThreads);
  }
  // kIsRate divides the iteration count by the elapsed time; summed over the threads this gives
  // the total requests per second.
  state.counters["requests"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Real time is measured because the threads spend their time blocked on sockets, where CPU time
// would hide the latency.
BENCHMARK(BM_GetAllInfos)->Threads(1)->Threads(8)->Threads(64)->UseRealTime();

}  // namespace
