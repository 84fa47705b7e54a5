/*
 * Turns command-line arguments into option flags by matching each argument against a fixed table
 * of short and long forms with ansi::SameText.
 */
#include "desktop/TCommandLineOptions.h"

#include <string_view>

#include "platform/Ansi.h"

namespace lk {

TCommandLineOptions TCommandLineOptions::Parse(const std::vector<std::string>& args) {
  struct Option {
    std::string_view shortForm;
    std::string_view longForm;
    // A pointer to the member the option sets, so one loop serves every flag.
    bool TCommandLineOptions::*flag;
  };
  static constexpr Option kOptions[] = {
      {"/MULTI", "/MULTI", &TCommandLineOptions::Multi},
      {"/C", "/CONNECT", &TCommandLineOptions::CmdLineConnect},
      {"/D", "/DISCONNECT", &TCommandLineOptions::CmdLineDisconnect},
      {"/Q", "/QUIT", &TCommandLineOptions::CmdLineQuit},
      {"/U1", "/USERDEF1", &TCommandLineOptions::CmdLineUserDef1},
      {"/U2", "/USERDEF2", &TCommandLineOptions::CmdLineUserDef2},
      {"/U3", "/USERDEF3", &TCommandLineOptions::CmdLineUserDef3},
  };
  TCommandLineOptions result;
  for (const std::string& arg : args) {
    // Every table entry is tried, not just the first match; "/MULTI" has the same short and long
    // form, so it is listed once.
    for (const Option& option : kOptions) {
      if (ansi::SameText(arg, option.shortForm) || ansi::SameText(arg, option.longForm)) {
        result.*option.flag = true;
      }
    }
  }
  return result;
}

TCommandLineOptions TCommandLineOptions::Parse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // Null entries in argv are skipped.
    if (argv[i]) args.emplace_back(argv[i]);
  }
  return Parse(args);
}

}  // namespace lk
