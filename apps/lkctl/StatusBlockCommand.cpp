// lkctl status-block: shows what the running program published in its shared status block.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Commands.h"
#include "TerminalText.h"
#include "desktop/TSharedStatusBlock.h"
#include "platform/Ansi.h"

namespace lkctl {
namespace {

// Left unset, the default block file is used; optional tells an omitted --file apart from an empty
// one.
struct StatusBlockOptions {
  std::optional<std::string> file;
  bool json = false;
};

void Show(const StatusBlockOptions& o) {
  const std::filesystem::path file =
      o.file ? std::filesystem::path(*o.file) : lk::TSharedStatusBlock::DefaultFile();
  const auto block = lk::ReadStatusBlockFile(file);
  // An unreadable, missing or too short file gives no block and exit status 1.
  if (!block) {
    // The path goes through Windows-1252 and Printable, so control characters in it appear
    // escaped.
    std::cerr << "lkctl status-block: " << Printable(lk::ansi::FromPath(file))
              << ": no status block (LinkKeeper is not running, or the file is too short)\n";
    throw CLI::RuntimeError(1);
  }
  // nlohmann::json refuses invalid UTF-8 when dumping by default, hence ToUtf8 on the router name.
  if (o.json) {
    nlohmann::json out;
    out["online"] = block->Online;
    out["ip"] = block->IpText();
    out["ipParts"] = block->IpParts;
    out["routerName"] = lk::ansi::ToUtf8(block->RouterName);
    std::cout << out.dump() << "\n";
    return;
  }
  // Plain output passes the name through Printable, so control bytes cannot break the line.
  std::cout << "online: " << (block->Online ? "yes" : "no") << "\n"
            << "ip: " << block->IpText() << "\n"
            << "router: " << Printable(block->RouterName) << "\n";
}

}  // namespace

void RegisterStatusBlockCommand(CLI::App& app) {
  auto options = std::make_shared<StatusBlockOptions>();
  CLI::App* cmd = app.add_subcommand(
      "status-block",
      "Show the shared status block of the running program: online flag, IP, router name");
  cmd->add_option("--file", options->file,
                  "Block file (default: $XDG_RUNTIME_DIR/lktmpwGTPzp1KEP.tmp)");
  cmd->add_flag("--json", options->json, "Print one JSON object (for status bars and scripts)");
  cmd->callback([options] { Show(*options); });
}

}  // namespace lkctl
