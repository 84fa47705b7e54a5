/*
 * Table tests for FormatMessageText: %s and %d take the next argument, %N:s picks argument N, %%
 * gives %, other % sequences stay as written, a missing argument becomes empty, and an argument's
 * text is never scanned again.
 */
#include "i18n/MessageFormat.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

struct FormatCase {
  std::string format;
  std::vector<std::string> args;
  std::string expected;
};

class MessageFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MessageFormat, FillsArgumentsWithoutPrintf) {
  EXPECT_EQ(FormatMessageText(GetParam().format, GetParam().args), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageFormat,
    ::testing::Values(
        FormatCase{"Datei %s f\xFCr %s", {"/a/Routers.dat", "LinkKeeper"}, "Datei /a/Routers.dat f\xFCr LinkKeeper"},
        FormatCase{"Clients: %d", {"3"}, "Clients: 3"},
        FormatCase{"%1:s before %0:s", {"a", "b"}, "b before a"},
        FormatCase{"100%% sure, %s", {"x"}, "100% sure, x"},
        FormatCase{"%s and %s", {"only"}, "only and "},          // missing argument
        FormatCase{"%n %x %", {"a"}, "%n %x %"},                // no printf conversions
        FormatCase{"%s", {"%s%d"}, "%s%d"}));                   // arguments are not re-read

}  // namespace
}  // namespace lk
