#pragma once
// Each command group of lkctl registers its sub-commands here.
#include <CLI/CLI.hpp>

namespace lkctl {

// Registers "routers build|dump|list".
void RegisterRoutersCommands(CLI::App& app);
// Registers "config show|set".
void RegisterConfigCommands(CLI::App& app);

}  // namespace lkctl
