// One poll cycle of four status pages against a server on loopback, next to four plain
// libcurl GETs of the same pages on one reused handle: what the engine's worker, its
// hand-overs to the UI thread and the evaluation add to the bare fetches.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/RoutersDatWriter.h"
#include "engine/TLinkKeeper.h"
#include "platform/CurlGlobal.h"
#include "platform/HttpClient.h"
#include "platform/LoopDispatcher.h"

namespace {

// A minimal HTTP/1.1 server with keep-alive: GET requests only, one thread per
// connection, fixed pages. Enough for libcurl, and nothing in it costs more than the
// socket calls.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listen_fd_, 16) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0) {
      throw std::runtime_error("LoopbackServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, once port_ is known, because Accept uses listen_fd_ and wake_ straight away.
    acceptor_ = std::thread([this] { Accept(); });
  }

  // Stops in order: the pipe byte ends Accept so no new workers are added, shutdown makes each
  // worker's blocked recv return 0 so it closes its socket and returns, and only then are the
  // workers joined and the descriptors closed.
  ~LoopbackServer() {
    stopping_ = true;
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int fd : connections_) shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
  }

  int Port() const { return port_; }

 private:
  void Accept() {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      // Readiness of the wake pipe or the stop flag ends the loop even when a connection is also
      // waiting; a poll error ends it too.
      if (poll(fds, 2, -1) < 0 || stopping_ || (fds[1].revents & POLLIN)) return;
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept is skipped and the loop polls again.
      if (fd < 0) continue;
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      // The fd is recorded and its worker started under the same lock, so Close in that worker
      // always finds it in connections_ and the destructor's shutdown reaches every open
      // connection.
      std::lock_guard lock(mutex_);
      connections_.push_back(fd);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string in;
    char buffer[8192];
    for (;;) {
      size_t end;
      // Keep-alive: bytes past one request's blank line stay in `in` for the next round, so
      // requests sent back to back are answered in turn.
      while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) return Close(fd);
        in.append(buffer, static_cast<size_t>(n));
      }
      // "GET /path HTTP/1.1"
      const size_t first = in.find(' ');
      const size_t second = in.find(' ', first + 1);
      // For "GET /status1.htm HTTP/1.1", first is 3 and second is 16, giving "/status1.htm"; the
      // request headers are never looked at.
      std::string path = in.substr(first + 1, second - first - 1);
      in.erase(0, end + 4);
      const auto page = pages_.find(path);
      // An unknown path gets a 404 with the body "not found"; Content-Length is always sent so the
      // client knows where each reply ends on the kept-alive connection.
      const std::string body = page == pages_.end() ? "not found" : page->second;
      const std::string answer =
          std::string(page == pages_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
          "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\n\r\n" + body;
      size_t sent = 0;
      // send may take only part of the answer, so the rest goes in further calls; MSG_NOSIGNAL
      // turns a closed peer into an error return instead of SIGPIPE.
      while (sent < answer.size()) {
        const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return Close(fd);
        sent += static_cast<size_t>(n);
      }
    }
  }

  // Removes fd under the lock before closing it, so the destructor never shuts down a descriptor
  // number that is already closed.
  void Close(int fd) {
    std::lock_guard lock(mutex_);
    connections_.erase(std::find(connections_.begin(), connections_.end(), fd));
    close(fd);
  }

  const std::map<std::string, std::string> pages_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
};

// A status page of about 8 KiB, the size of a typical router page, with the value for
// `marker` somewhere in the middle.
std::string StatusPage(const std::string& marker, const std::string& value) {
  std::string page = "<html><head><title>Router</title></head><body><table>\r\n";
  // Counter rows fill the first 4096 bytes so the marker row sits about halfway; padding rows then
  // bring the page to at least 8192 bytes before the closing tags.
  for (int row = 0; page.size() < 4096; ++row) {
    page += "<tr><td class=\"label\">Counter " + std::to_string(row) + "</td><td class=\"value\">" +
            std::to_string(row * 7) + "</td></tr>\r\n";
  }
  page += "<tr><td>" + marker + " " + value + "</td></tr>\r\n";
  while (page.size() < 8192) page += "<tr><td>padding</td></tr>\r\n";
  return page + "</table></body></html>\r\n";
}

const std::vector<std::string> kPaths = {"/status1.htm", "/status2.htm", "/status3.htm",
                                         "/status4.htm"};

std::map<std::string, std::string> Pages() {
  // Each page holds one marker and its value, matching the markers set in Model.
  return {{kPaths[0], StatusPage("WAN-IP:", "84.12.3.4")},
          {kPaths[1], StatusPage("Down:", "16000")},
          {kPaths[2], StatusPage("Firmware:", "1.2.3")},
          {kPaths[3], StatusPage("Uptime:", "3 days")}};
}

// Page names are the kPaths entries without their leading slash, and each of the pages two to four
// has one key whose marker is the one written into that page.
lk::TRouterEntry Model(int port) {
  lk::TRouterEntry e;
  e.Name = "Bench Router";
  e.BasicAuth = 1;
  e.Port = port;
  e.Status1Page = "status1.htm";
  e.OfflineMarker = "Offline";
  e.IPStartMarker = "WAN-IP:";
  e.IPEndMarker = "<";
  e.Status2Page = "status2.htm";
  e.Status2Keys.SetValue("Downstream", "Down:");
  e.Status3Page = "status3.htm";
  e.Status3Keys.SetValue("Firmware", "Firmware:");
  e.Status4Page = "status4.htm";
  e.Status4Keys.SetValue("Uptime", "Uptime:");
  return e;
}

// libcurl write callback: appends the chunk to the string given as CURLOPT_WRITEDATA and returns
// the full byte count, since any other return makes libcurl abort the transfer.
size_t Sink(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_PlainCurlFourPages(benchmark::State& state) {
  lk::CurlGlobalInit();
  LoopbackServer server(Pages());
  // One easy handle for all requests lets libcurl keep the connection to the server open between
  // pages and iterations.
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Sink);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // "*" keeps any proxy set in the environment out of the loopback requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; LinkKeeper 2.00)");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  for (auto _ : state) {
    for (const std::string& path : kPaths) {
      // Cleared per page so body holds only the current reply.
      body.clear();
      curl_easy_setopt(curl, CURLOPT_URL, (base + path).c_str());
      if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("GET failed");
      benchmark::DoNotOptimize(body.data());
    }
  }
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_PlainCurlFourPages)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The engine's HTTP client alone, on this thread: separates the client's cost from the
// worker's.
void BM_HttpClientFourPages(benchmark::State& state) {
  LoopbackServer server(Pages());
  lk::HttpClient http;
  http.SetUserAgent("Mozilla/3.0 (compatible; LinkKeeper 2.00)");
  std::string body;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  for (auto _ : state) {
    for (const std::string& path : kPaths) {
      // Get fills body with the reply; a failed GET marks the run with an error.
      if (!http.Get(base + path, body).ok) state.SkipWithError("GET failed");
    }
  }
}
BENCHMARK(BM_HttpClientFourPages)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EngineCycleFourPages(benchmark::State& state) {
  lk::CurlGlobalInit();
  LoopbackServer server(Pages());
  // mkdtemp replaces the XXXXXX in place, so dir_template then holds the name of the created
  // folder.
  char dir_template[] = "/tmp/lk_poll_bench_XXXXXX";
  if (!mkdtemp(dir_template)) {
    state.SkipWithError("no temp folder");
    return;
  }
  const std::filesystem::path dir = dir_template;
  std::string bytes;
  std::string error;
  // The one-entry router model, pointing at this server's port, goes into Routers.dat in the
  // folder that is handed to the engine.
  lk::WriteRoutersDat({Model(server.Port())}, 259, bytes, error);
  std::ofstream(dir / "Routers.dat", std::ios::binary) << bytes;
  {
    // The inner scope destroys the engine and dispatcher before the folder is removed.
    lk::LoopDispatcher ui;
    lk::TLinkKeeper engine(dir, &ui);
    engine.SetRouterIP("127.0.0.1");
    // Cycles back to back: each iteration is one cycle of the running worker.
    engine.SetInterval(0);
    int cycles = 0;
    int reports = 0;
    // Status1 adds one per call and the other three add their list entries; with one key per page
    // a full cycle adds 4, which the final check relies on.
    engine.OnStatus1 = [&](void*, bool, const std::string&, bool) { ++reports; };
    engine.OnStatus2 = engine.OnStatus3 = engine.OnStatus4 = [&](void*, const lk::TKeyList& l) {
      reports += static_cast<int>(l.Count());
    };
    engine.OnCycleDone = [&](void*) { ++cycles; };
    engine.SetActive(true);
    // The first cycle opens the connection; it is not measured.
    ui.runUntil([&] { return cycles >= 1; }, std::chrono::seconds(10));
    const int measured_from = cycles;
    for (auto _ : state) {
      // Each iteration runs ui's loop until one more cycle has ended; after 10 s without one the
      // run fails.
      const int target = cycles + 1;
      if (!ui.runUntil([&] { return cycles >= target; }, std::chrono::seconds(10))) {
        state.SkipWithError("cycle did not end");
        break;
      }
    }
    engine.SetActive(false);
    // Fails the run if fewer than 4 reports came per cycle or if fewer cycles ended after the
    // warm-up than iterations ran.
    if (reports < 4 * cycles || cycles - measured_from < static_cast<int>(state.iterations())) {
      state.SkipWithError("a page was not evaluated");
    }
  }
  // Also removes the Routers.dat written above.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EngineCycleFourPages)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
