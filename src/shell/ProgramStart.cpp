/*
 * Decides whether and what to open when the connection comes up. A program name without the
 * placeholder is opened as it stands; one with it is opened only after the reported IP passes the
 * address check, and then every occurrence is replaced by that IP.
 */
#include "shell/ProgramStart.h"

#include <arpa/inet.h>

#include "engine/TextUtils.h"
#include "platform/Ansi.h"

namespace lk {

namespace {
constexpr const char* kPlaceholder = "%IP%";
}

bool IsIPAddressText(const std::string& text) {
  // inet_pton reads a C string: an embedded zero byte would hide the rest.
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  // Sixteen bytes hold an IPv6 address, the larger of the two forms inet_pton writes.
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

TProgramStart PrepareProgramStart(const std::string& program, const std::string& ip) {
  TProgramStart result;
  // The search runs on the upper-cased name, so "%ip%" or "%Ip%" also counts as the placeholder.
  if (ansi::UpperCase(program).find(kPlaceholder) == std::string::npos) {
    result.Start = true;
    result.Target = program;
    return result;
  }
  if (!IsIPAddressText(ip)) {
    result.Reason = "Program not started: the reported IP \"" + ip +
                    "\" is no IPv4 or IPv6 address, so it does not replace %IP% in \"" + program +
                    "\"";
    return result;
  }
  result.Start = true;
  result.Target = ReplaceText(program, kPlaceholder, ip, rfReplaceAll | rfIgnoreCase);
  return result;
}

}  // namespace lk
