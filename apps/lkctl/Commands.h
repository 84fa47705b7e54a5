#pragma once
// Each command group of lkctl registers its sub-commands here.
#include <CLI/CLI.hpp>

namespace lkctl {

// Registers "routers build|dump|list".
void RegisterRoutersCommands(CLI::App& app);
// Registers "config show|set".
void RegisterConfigCommands(CLI::App& app);
// Registers "poll": runs the polling engine for a few cycles.
void RegisterPollCommand(CLI::App& app);
// Registers "router connect|disconnect|signoff|userdef1..3".
void RegisterRouterCommand(CLI::App& app);
// Registers "simulate": a router for people and demos to point the program at.
void RegisterSimulateCommand(CLI::App& app);
// Registers "lan status|send" (talks to a LAN status server) and "serve" (one).
void RegisterLanCommands(CLI::App& app);
// Registers "dyndns update" and "sms send|check": the IP-change notifications.
void RegisterNotifyCommands(CLI::App& app);
// Registers "status-block": prints the running program's shared status block.
void RegisterStatusBlockCommand(CLI::App& app);

}  // namespace lkctl
