// lkctl routers: compile router definitions into Routers.dat, print them back, list
// the models of a Routers.dat.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "engine/RouterDefinitionText.h"
#include "engine/RoutersDatCompiler.h"
#include "engine/RoutersDatReader.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"

namespace lkctl {
namespace {

namespace fs = std::filesystem;

// Messages inside the core are Windows-1252; the terminal speaks UTF-8.
void PrintError(const std::string& cp1252) {
  // The "lkctl: " prefix is added here, so callers pass only the message; the whole Windows-1252
  // text is converted to UTF-8 once, after the caller has joined path and reason.
  std::cerr << "lkctl: " << lk::ansi::ToUtf8(cp1252) << '\n';
}

// Callers print their message first; this only carries exit status 1 through main's catch of
// CLI::ParseError and app.exit.
[[noreturn]] void Fail() { throw CLI::RuntimeError(1); }

// Reads and parses a Routers.dat; prints the reason and fails when it cannot.
lk::TRoutersDatContents LoadDatabase(const fs::path& file) {
  std::string bytes;
  std::string error;
  // A file that cannot be read ends the command; error holds the reason that follows the file
  // name.
  if (!lk::ReadRoutersDatFile(file, bytes, error)) {
    PrintError(lk::ansi::FromPath(file) + ": cannot read: " + error);
    Fail();
  }
  lk::TRoutersDatContents contents = lk::ReadRoutersDat(bytes);
  // A format newer than kRoutersDatVersion is fatal, and the message names both numbers.
  if (contents.VersionTooNew) {
    PrintError(lk::ansi::FromPath(file) + ": format " + std::to_string(contents.Version) +
               " is newer than this program reads (up to " +
               std::to_string(lk::kRoutersDatVersion) + ")");
    Fail();
  }
  // A cut-short file only warns: the contents still hold the entries before the cut. A file under
  // 4 bytes that yields Version 0 gets the short message; otherwise TruncatedAt gives the offset
  // of the record that is left out.
  if (contents.Truncated) {
    PrintError("warning: " + lk::ansi::FromPath(file) +
               (contents.Version == 0 && bytes.size() < 4
                    ? std::string(": shorter than its version field")
                    : ": the record at byte " + std::to_string(contents.TruncatedAt) +
                          " is cut short by the end of the file; it is left out"));
  }
  return contents;
}

// One line per name: control characters shown as escapes.
std::string OneLine(const std::string& name) {
  std::string out;
  for (char c : name) {
    // Only bytes 0 to 31 and 127 are escaped, one at a time; bytes 128 and above stay Windows-1252
    // for the caller to convert.
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      out += lk::EscapeDefinitionValue(std::string(1, c));
    } else {
      out += c;
    }
  }
  return out;
}

struct BuildOptions {
  std::vector<std::string> inputs;
  std::string output;
  // Without --format the newest version is written; the option check allows only 258 or 259.
  uint32_t format = lk::kRoutersDatVersion;
};

void RunBuild(const BuildOptions& opt) {
  std::vector<fs::path> inputs(opt.inputs.begin(), opt.inputs.end());
  std::vector<fs::path> files;
  std::string error;
  // Folders are expanded into their files here; any failure stops before compiling.
  if (!lk::CollectDefinitionFiles(inputs, files, error)) {
    PrintError(error);
    Fail();
  }
  const lk::TRoutersDatBuild build = lk::CompileRouterDefinitionFiles(files, opt.format);
  // Every warning and error is printed before Ok is checked, so a failed build still reports each
  // problem.
  for (const std::string& w : build.Warnings) PrintError("warning: " + w);
  for (const std::string& e : build.Errors) PrintError("error: " + e);
  // On failure the output file is not touched.
  if (!build.Ok) {
    PrintError("nothing written to " + opt.output);
    Fail();
  }
  if (!lk::WriteFileAtomically(opt.output, build.Bytes, error)) {
    PrintError(error);
    Fail();
  }
  // Count words follow the numbers, e.g. "wrote 1 router from 2 files".
  std::cout << "lkctl: wrote " << build.ModelCount
            << (build.ModelCount == 1 ? " router" : " routers") << " from " << files.size()
            << (files.size() == 1 ? " file" : " files") << " to " << opt.output << " (format "
            << opt.format << ", " << build.Bytes.size() << " bytes)\n";
}

void RunDump(const std::string& file) {
  const lk::TRoutersDatContents contents = LoadDatabase(file);
  const size_t n = contents.Entries.size();
  std::vector<std::string> header = {
      "Router definitions from " + lk::ansi::FromPath(fs::path(file)) + ": format " +
          std::to_string(contents.Version) + ", " + std::to_string(n) +
          (n == 1 ? " router." : " routers."),
  };
  // Entries read from a file older than the current format get a rebuild hint with --format 258.
  if (contents.Version < lk::kRoutersDatVersion) {
    header.push_back("Build them again with: lkctl routers build FILE --format 258 -o Routers.dat");
  } else {
    header.push_back("Build them again with: lkctl routers build FILE -o Routers.dat");
  }
  header.push_back("Text is Windows-1252; the format is described in docs/router-definitions.md.");
  // Raw bytes: the output is a definition file, not terminal text.
  const std::string text = lk::PrintRouterDefinitions(contents.Entries, header);
  // fwrite keeps the raw Windows-1252 bytes instead of converting to UTF-8, so the printed text
  // can be built again.
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The fflush check catches write failures, such as a full disk, that buffered fwrite would leave
  // unreported.
  if (std::fflush(stdout) != 0) {
    PrintError("cannot write the output");
    Fail();
  }
}

void RunList(const std::string& file) {
  // An empty argument means none was given, so the Routers.dat in the program's folder is read.
  const fs::path path = file.empty() ? lk::paths::AppDir() / "Routers.dat" : fs::path(file);
  const lk::TRoutersDatContents contents = LoadDatabase(path);
  for (size_t i = 0; i < contents.Entries.size(); ++i) {
    // The index is the zero-based position of the entry in the file.
    std::cout << i << '\t' << lk::ansi::ToUtf8(OneLine(contents.Entries[i].Name)) << '\n';
  }
}

}  // namespace

void RegisterRoutersCommands(CLI::App& app) {
  CLI::App* routers = app.add_subcommand(
      "routers", "Router definitions: compile them into Routers.dat, print or list them");
  // Exactly one of build, dump or list must follow "routers".
  routers->require_subcommand(1);

  // CLI11 stores option values during parsing and runs the callback afterwards, so the values live
  // in a shared_ptr that the callback holds after this function returns.
  auto build_opt = std::make_shared<BuildOptions>();
  CLI::App* build = routers->add_subcommand(
      "build",
      "Compile router definition files (text, see docs/router-definitions.md) into a "
      "Routers.dat. A folder stands for its *.ini files in name order. On any error nothing "
      "is written.");
  build->add_option("inputs", build_opt->inputs, "Definition files or folders")
      ->required()
      ->check(CLI::ExistingPath);
  build->add_option("-o,--output", build_opt->output, "The Routers.dat to write")->required();
  // IsMember rejects any other number while parsing, before RunBuild runs.
  build->add_option("--format", build_opt->format,
                    "Format version of the file: 259 (default) or 258, which has no sign-off "
                    "request and no Status3/Status4 pages")
      ->check(CLI::IsMember({258, 259}));
  build->callback([build_opt] { RunBuild(*build_opt); });

  auto dump_file = std::make_shared<std::string>();
  CLI::App* dump = routers->add_subcommand(
      "dump",
      "Print the router models of a Routers.dat as definition text (Windows-1252); building "
      "that text gives the same file again");
  dump->add_option("file", *dump_file, "The Routers.dat to read")->required();
  dump->callback([dump_file] { RunDump(*dump_file); });

  auto list_file = std::make_shared<std::string>();
  CLI::App* list = routers->add_subcommand(
      "list",
      "List the router models of a Routers.dat, one line each: index, tab, name (UTF-8)");
  // Not required, so list_file stays empty when omitted and RunList uses its default path.
  list->add_option("file", *list_file,
                   "The Routers.dat to read (default: Routers.dat beside lkctl)");
  list->callback([list_file] { RunList(*list_file); });
}

}  // namespace lkctl
