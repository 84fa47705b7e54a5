/*
 * Checks that TCommandLineOptions::Parse sets the seven flags from their short or long slash
 * forms. Each form must match the whole argument with ASCII-only case folding; every other
 * argument is ignored. Both the vector and the argc/argv overloads are covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/TCommandLineOptions.h"

namespace lk {
namespace {

// One case: a name for the test, the arguments, and the flags expected from them.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  TCommandLineOptions expected;
};

// Builds the expected flags in the fixed order connect, disconnect, quit, user-defined 1 to 3,
// multi.
TCommandLineOptions Flags(bool c, bool d, bool q, bool u1, bool u2, bool u3, bool multi) {
  TCommandLineOptions o;
  o.CmdLineConnect = c;
  o.CmdLineDisconnect = d;
  o.CmdLineQuit = q;
  o.CmdLineUserDef1 = u1;
  o.CmdLineUserDef2 = u2;
  o.CmdLineUserDef3 = u3;
  o.Multi = multi;
  return o;
}

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

// Comparing whole option values means one wrongly set flag fails the case.
TEST_P(CommandLineParse, SetsExactlyTheGivenFlags) {
  EXPECT_EQ(TCommandLineOptions::Parse(GetParam().args), GetParam().expected);
}

// Value-initialised, so every flag is false. Cases whose arguments must all be ignored expect
// exactly this.
const TCommandLineOptions kNone{};

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineParse,
    ::testing::Values(
        ParseCase{"Nothing", {}, kNone},
        ParseCase{"ShortForms",
                  {"/C", "/D", "/Q", "/U1", "/U2", "/U3"},
                  Flags(true, true, true, true, true, true, false)},
        ParseCase{"LongForms",
                  {"/CONNECT", "/DISCONNECT", "/QUIT", "/USERDEF1", "/USERDEF2", "/USERDEF3"},
                  Flags(true, true, true, true, true, true, false)},
        ParseCase{"Multi", {"/MULTI"}, Flags(false, false, false, false, false, false, true)},
        ParseCase{
            "LowerCase", {"/connect", "/q"}, Flags(true, false, true, false, false, false, false)},
        ParseCase{"MixedCase",
                  {"/DisConnect", "/uSeRdEf2", "/Multi"},
                  Flags(false, true, false, false, true, false, true)},
        ParseCase{"DashInsteadOfSlash", {"-C", "-CONNECT", "--connect"}, kNone},
        ParseCase{"NoSlash", {"C", "CONNECT", "MULTI"}, kNone},
        ParseCase{"WholeArgumentOnly",
                  {"/CON", "/CONNECTED", "/C ", " /C", "/U", "/U4", "/USERDEF"},
                  kNone},
        ParseCase{"NotAPrefixMatch", {"/QUITNOW", "/MULTIPLE", "/D1"}, kNone},
        ParseCase{"UnknownArgumentsIgnored",
                  {"foo", "/X", "/C", "--platform", "offscreen"},
                  Flags(true, false, false, false, false, false, false)},
        ParseCase{"RepeatedAndOrderFree",
                  {"/Q", "/u3", "/Q", "/c", "/U3"},
                  Flags(true, false, true, false, false, true, false)},
        // Only ASCII letters are folded: a Windows-1252 lower-case letter stays different.
        ParseCase{"OnlyAsciiFolding", {"/\xe7", "/Q\xff"}, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

// The first argv entry is skipped as the program name even though it reads "/C". Only "/Q" and
// "/MULTI" set flags.
TEST(CommandLineParseArgv, SkipsTheProgramName) {
  const char* argv[] = {"/C", "/Q", "/MULTI"};
  const TCommandLineOptions o = TCommandLineOptions::Parse(3, argv);
  EXPECT_EQ(o, Flags(false, false, true, false, false, false, true));
}

}  // namespace
}  // namespace lk
