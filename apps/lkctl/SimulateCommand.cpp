// lkctl simulate: serves the "LinkKeeper Demo Router" on this machine, for trying the
// program without a router and for working on router support.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "Commands.h"
#include "RouterSimulator.h"
#include "platform/Ansi.h"

namespace lkctl {
namespace {

struct SimulateOptions {
  int port = 8080;
  std::string listen = "127.0.0.1";
  std::string user = "admin";
  std::string password = "admin";
  bool offline = false;
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "lkctl simulate: " << message << "\n";
  throw CLI::RuntimeError(1);
}

// Request details come from the network: one log line must stay one line.
std::string Printable(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// A word for the example command line, quoted for the shell when it needs it.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789._-@") == std::string::npos;
  if (plain) return word;
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[16];
  std::strftime(buffer, sizeof(buffer), "%H:%M:%S", &local);
  return buffer;
}

void RunSimulate(const SimulateOptions& opt) {
  // The stop signals are taken by sigwait below: blocked before any thread starts, so
  // every thread inherits the mask and none is interrupted.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // cpp-httplib writes without MSG_NOSIGNAL; a browser that goes away must not end us.
  signal(SIGPIPE, SIG_IGN);

  SimulatorOptions sim_options;
  // Router requests carry Windows-1252 text; the terminal gives UTF-8.
  sim_options.User = lk::ansi::FromUtf8(opt.user);
  sim_options.Password = lk::ansi::FromUtf8(opt.password);
  sim_options.StartOffline = opt.offline;
  sim_options.Seed = std::random_device{}();
  RouterSimulator simulator(sim_options, RouterSimulator::Clock::now());

  httplib::Server server;
  std::mutex out_mutex;
  const auto handler = [&](const httplib::Request& req, httplib::Response& res) {
    SimRequest request;
    request.Method = req.method;
    request.Path = req.path;
    if (const size_t q = req.target.find('?'); q != std::string::npos) {
      request.Query = req.target.substr(q + 1);
    }
    request.Body = req.body;
    request.Cookie = req.get_header_value("Cookie");
    const SimResponse answer = simulator.Handle(request, RouterSimulator::Clock::now());
    res.status = answer.Status;
    for (const auto& [name, value] : answer.Headers) res.set_header(name, value);
    res.set_content(answer.Body, answer.ContentType);

    const std::string line = Now() + " " + Printable(req.remote_addr) + " " +
                             Printable(req.method) + " " +
                             Printable(LogTarget(request.Path, request.Query)) + " -> " +
                             std::to_string(answer.Status) + " " + Printable(answer.Note);
    std::lock_guard lock(out_mutex);
    std::cout << line << std::endl;
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
  server.set_tcp_nodelay(true);
  // cpp-httplib's default adds SO_REUSEPORT, which would let a second simulator share
  // the port unnoticed.
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // Browsers keep connections open; this bounds how long a stop waits for them.
  server.set_keep_alive_timeout(2);

  errno = 0;
  int port = opt.port;
  if (port == 0) {
    port = server.bind_to_any_port(opt.listen);
  } else if (!server.bind_to_port(opt.listen, port)) {
    port = -1;
  }
  if (port <= 0) {
    const int error = errno;
    Fail("cannot listen on " + opt.listen + " port " + std::to_string(opt.port) +
         (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) +
         (error == EADDRINUSE ? " (--port 0 takes a free one)" : ""));
  }

  const std::string host =
      opt.listen.find(':') != std::string::npos ? "[" + opt.listen + "]" : opt.listen;
  const std::string address = host + ":" + std::to_string(port);
  const bool default_login = opt.user == "admin" && opt.password == "admin";
  const SimulatorState state = simulator.State(RouterSimulator::Clock::now());
  std::cout << "Router simulator listening on http://" << address
            << "/ (router model \"LinkKeeper Demo Router\")\n";
  if (opt.listen != "127.0.0.1" && opt.listen != "::1" && opt.listen != "localhost") {
    std::cout << "Note: it answers everyone who can reach " << opt.listen << ".\n";
  }
  if (default_login) {
    std::cout << "Log in with user name \"admin\" and password \"admin\" (the defaults; "
                 "--user and --password change them).\n";
  } else {
    // The password stays off the screen: it was given on the command line.
    std::cout << "Log in with user name \"" << opt.user
              << "\" and the password given with --password.\n";
  }
  std::cout << "Internet connection: "
            << (state.Phase == WanPhase::Online ? "online, public IP " + state.PublicIP
                                                : std::string("offline"))
            << "\n";
  std::cout << "Poll it with: lkctl poll --router \"LinkKeeper Demo Router\" --ip " << address
            << " --user " << ShellWord(opt.user) << " --password "
            << (default_login ? std::string("admin") : std::string("PASSWORD")) << " --trace\n";
  std::cout << "Stop with Ctrl+C." << std::endl;

  std::atomic<bool> listen_ended = false;
  std::atomic<bool> stopping = false;
  std::thread listener([&] {
    server.listen_after_bind();
    listen_ended = true;
    // Wakes the sigwait below when the server ends by itself.
    if (!stopping) kill(getpid(), SIGTERM);
  });
  // stop() is ignored until the server runs.
  while (!server.is_running() && !listen_ended) std::this_thread::yield();

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  const bool failed = listen_ended.load();
  {
    std::lock_guard lock(out_mutex);
    std::cout << (failed ? "The server stopped unexpectedly." : "Stopping the router simulator.")
              << std::endl;
  }
  stopping = true;
  server.stop();
  listener.join();
  if (failed) throw CLI::RuntimeError(1);
}

}  // namespace

void RegisterSimulateCommand(CLI::App& app) {
  auto opt = std::make_shared<SimulateOptions>();
  CLI::App* simulate = app.add_subcommand(
      "simulate",
      "Serve the \"LinkKeeper Demo Router\" (data/routers/linkkeeper-demo-router.ini) over "
      "HTTP until Ctrl+C: status pages, form login, connect and disconnect (a reconnect "
      "brings a new public IP after about 2 seconds), restart, wireless LAN switch and DSL "
      "resync. Pages asked for without logging in are answered 403 with the login page. "
      "Each request is logged on one line.");
  simulate->add_option("--port", opt->port, "TCP port (default 8080; 0 takes a free one)")
      ->check(CLI::Range(0, 65535));
  simulate->add_option("--listen", opt->listen,
                       "Address to listen on (default 127.0.0.1, this machine only)");
  simulate->add_option("--user", opt->user, "User name of the web interface (default admin)");
  simulate->add_option("--password", opt->password,
                       "Password of the web interface (default admin)");
  simulate->add_flag("--offline", opt->offline, "Start with the internet connection down");
  simulate->callback([opt] { RunSimulate(*opt); });
}

}  // namespace lkctl
