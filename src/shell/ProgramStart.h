#pragma once
// The program or document opened when the connection comes up: "%IP%" in its name
// stands for the new public IP. The IP comes from a router page, so it is put into the
// name only when it is plainly an address.
#include <string>

namespace lk {

// True when text is exactly an IPv4 or IPv6 address.
bool IsIPAddressText(const std::string& text);

struct TProgramStart {
  bool Start = false;
  std::string Target;  // what to open
  std::string Reason;  // why not, when Start is false
};

// Every "%IP%" (letter case ignored) of program replaced by ip. Refused when program
// holds the placeholder and ip is no address.
TProgramStart PrepareProgramStart(const std::string& program, const std::string& ip);

}  // namespace lk
