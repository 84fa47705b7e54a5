#pragma once
// The router engine as lkctl runs it: the stored configuration, with options that
// override single values for one run.
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

#include "engine/IProviderLoginPrompt.h"
#include "engine/TLinkKeeper.h"
#include "platform/LoopDispatcher.h"

namespace lkctl {

struct EngineOverrides {
  std::optional<std::string> router;
  std::optional<std::string> ip;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::optional<int> interval;
};

// Adds --router, --ip, --user, --password and --interval to command.
void AddEngineOptions(CLI::App& command, EngineOverrides& overrides, bool with_interval);

// Asks for the provider login on the terminal, the password without echo. Without a
// terminal on stdin it counts as cancelled.
class TerminalProviderPrompt final : public lk::IProviderLoginPrompt {
 public:
  bool Ask(std::string& user, std::string& password, bool& remember) override;
};

// An engine set up from the configuration and the overrides. Fails (CLI::RuntimeError
// after a message on stderr) when the router model is unknown.
struct EngineRun {
  lk::LoopDispatcher ui;
  TerminalProviderPrompt prompt;
  std::unique_ptr<lk::TLinkKeeper> engine;
};
std::unique_ptr<EngineRun> MakeEngine(const EngineOverrides& overrides, const char* command);

// Makes the configured language (else the first of the index) current and loads the
// message catalogue from it.
void LoadLanguage(const std::string& language);

// One trace text as a single line (traces may hold CR LF), in UTF-8.
std::string TraceLine(const std::string& text);

}  // namespace lkctl
