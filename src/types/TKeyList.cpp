/*
 * Keeps name=value pairs in insertion order in one vector and finds names by a linear scan that
 * ignores case; SetValue and Value both go through IndexOfName, so the first matching pair wins.
 */
#include "types/TKeyList.h"

#include "platform/Ansi.h"

namespace lk {

int TKeyList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < pairs_.size(); ++i) {
    if (ansi::SameText(pairs_[i].first, name)) return static_cast<int>(i);
  }
  return -1;
}

void TKeyList::SetValue(std::string_view name, std::string_view value) {
  const int index = IndexOfName(name);
  // An empty value deletes the pair, so Value cannot tell a removed name from an absent one.
  if (value.empty()) {
    if (index >= 0) pairs_.erase(pairs_.begin() + index);
    return;
  }
  if (index >= 0) {
    pairs_[static_cast<size_t>(index)] = Pair(std::string(name), std::string(value));
  } else {
    pairs_.emplace_back(std::string(name), std::string(value));
  }
}

std::string TKeyList::Value(std::string_view name) const {
  const int index = IndexOfName(name);
  return index >= 0 ? pairs_[static_cast<size_t>(index)].second : std::string();
}

}  // namespace lk
