/*
 * Lists router model names in file order and finds a model by name, ignoring case.
 */
#include "engine/TRouterList.h"

#include "platform/Ansi.h"

namespace lk {

std::vector<std::string> TRouterList::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const TRouterEntry& e : entries_) names.push_back(e.Name);
  return names;
}

int TRouterList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The first match wins, so a later duplicate name is never returned.
    if (ansi::SameText(entries_[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace lk
