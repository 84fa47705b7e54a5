// lkctl router ACTION: runs one router command once and prints its trace.
#include <iostream>
#include <map>

#include "Commands.h"
#include "EngineSetup.h"

namespace lkctl {
namespace {

struct ActionOptions {
  EngineOverrides overrides;
  std::string action;
};

// Builds the engine with tracing on, calls the named action once through a member-function
// pointer, and returns 0 when that call returns true.
int RunAction(const ActionOptions& options) {
  auto run = MakeEngine(options.overrides, "router");
  lk::TLinkKeeper& engine = *run->engine;
  engine.TraceEnabled = true;
  engine.OnTrace = [](void*, const std::string& text) {
    std::cout << "trace: " << TraceLine(text) << std::endl;
  };
  using Command = bool (lk::TLinkKeeper::*)();
  // The keys match the IsMember check on the action argument, so at() below always finds the
  // action.
  const std::map<std::string, Command> commands = {
      {"connect", &lk::TLinkKeeper::GoOnline},
      {"disconnect", &lk::TLinkKeeper::GoOffline},
      {"signoff", &lk::TLinkKeeper::SignOff},
      {"userdef1", &lk::TLinkKeeper::UserDefFunction1},
      {"userdef2", &lk::TLinkKeeper::UserDefFunction2},
      {"userdef3", &lk::TLinkKeeper::UserDefFunction3},
  };
  const bool ok = (engine.*commands.at(options.action))();
  std::cout << options.action << ": " << (ok ? "done (the router answered 200)" : "failed")
            << std::endl;
  return ok ? 0 : 1;
}

}  // namespace

void RegisterRouterCommand(CLI::App& app) {
  // Shared ownership keeps the parsed action alive for the callback, which runs after parsing.
  auto options = std::make_shared<ActionOptions>();
  CLI::App* router = app.add_subcommand(
      "router",
      "Make the router act once: connect, disconnect, sign off or run a user-defined action. "
      "Exit status 0 when the router answered 200.");
  // A required positional argument; names outside the list are rejected before RunAction runs.
  router->add_option("action", options->action, "The action to run")
      ->required()
      ->check(CLI::IsMember({"connect", "disconnect", "signoff", "userdef1", "userdef2", "userdef3"}));
  AddEngineOptions(*router, options->overrides, false);
  router->callback([options] {
    const int rc = RunAction(*options);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace lkctl
