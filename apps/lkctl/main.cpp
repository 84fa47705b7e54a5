// lkctl: the command-line companion of LinkKeeper.
#include <CLI/CLI.hpp>

#include <iostream>

#include "Commands.h"
#include "platform/CurlGlobal.h"

int main(int argc, char** argv) {
  CLI::App app{"lkctl - command-line companion of LinkKeeper, the router link watcher"};
  // Zero or one top-level command; with none, help is printed below.
  app.require_subcommand(0, 1);
  lkctl::RegisterRoutersCommands(app);
  lkctl::RegisterConfigCommands(app);
  lkctl::RegisterPollCommand(app);
  lkctl::RegisterRouterCommand(app);
  lkctl::RegisterSimulateCommand(app);
  lkctl::RegisterLanCommands(app);
  lkctl::RegisterNotifyCommands(app);
  lkctl::RegisterStatusBlockCommand(app);
  // Placed before parse because each command runs from its callback inside app.parse.
  lk::CurlGlobalInit();  // before any thread starts
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Usage errors are reported and return their code; a command's CLI::RuntimeError, already
    // explained, yields its status.
    return app.exit(e);
  }
  if (app.get_subcommands().empty()) {
    std::cout << app.help();
  }
  return 0;
}
