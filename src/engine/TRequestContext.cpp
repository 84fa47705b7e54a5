/*
 * Fills router credentials and digest macros into a request text and reports each digest produced,
 * so traces can mask it.
 */
#include "engine/TRequestContext.h"

#include "engine/RequestText.h"

namespace lk {

std::string TRequestContext::Cred(const std::string& text) const {
  std::vector<std::string> digests;
  std::string out = SubstituteCredentials(text, UserName, Password, &digests);
  if (RememberSecret) {
    for (const auto& d : digests) RememberSecret(d);
  }
  return out;
}

}  // namespace lk
