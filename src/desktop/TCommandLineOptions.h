#pragma once
// The options of the program's command line. They act only in the instance being
// started; nothing is passed to one that already runs.
#include <string>
#include <vector>

namespace lk {

struct TCommandLineOptions {
  bool CmdLineConnect = false;     // "/C", "/CONNECT"
  bool CmdLineDisconnect = false;  // "/D", "/DISCONNECT"
  bool CmdLineQuit = false;        // "/Q", "/QUIT"
  bool CmdLineUserDef1 = false;    // "/U1", "/USERDEF1"
  bool CmdLineUserDef2 = false;    // "/U2", "/USERDEF2"
  bool CmdLineUserDef3 = false;    // "/U3", "/USERDEF3"
  bool Multi = false;              // "/MULTI": start even if another instance runs

  // Each argument is one whole option, compared after ASCII upper-casing; anything else
  // is ignored. Flags only ever get set, so order and repetition do not matter.
  static TCommandLineOptions Parse(const std::vector<std::string>& args);
  // argv[0] (the program) is skipped.
  static TCommandLineOptions Parse(int argc, const char* const* argv);

  bool operator==(const TCommandLineOptions&) const = default;
};

}  // namespace lk
