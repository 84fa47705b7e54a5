#pragma once
// Asks the user for the internet provider's (PPPoE) login. The desktop program shows a
// dialog; lkctl asks on the terminal.
#include <string>

namespace lk {

class IProviderLoginPrompt {
 public:
  virtual ~IProviderLoginPrompt() = default;

  // user and password come in with the current values, remember ticked. Returns true
  // when the user confirmed; then the three hold the answers.
  virtual bool Ask(std::string& user, std::string& password, bool& remember) = 0;
};

}  // namespace lk
