#pragma once
// The engine's list of router models: file order, duplicates kept, looked up by name.
// Filled once when the engine loads Routers.dat and read-only afterwards, so the
// polling worker may read it without a lock.
#include <string>
#include <string_view>
#include <vector>

#include "types/TRouterEntry.h"

namespace lk {

class TRouterList {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }

  // The entry at index; index must be in 0..Count()-1.
  const TRouterEntry& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  const std::string& Name(int index) const { return Entry(index).Name; }
  // The names in file order (the router choice of the configuration dialog).
  std::vector<std::string> Names() const;

  // Index of the first entry whose name equals name, case ignored; -1 when none does.
  int IndexOf(std::string_view name) const;

  void Add(TRouterEntry entry) { entries_.push_back(std::move(entry)); }
  void Clear() { entries_.clear(); }

 private:
  std::vector<TRouterEntry> entries_;
};

}  // namespace lk
