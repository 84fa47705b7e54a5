#pragma once
// A name=value list with case-insensitive names, as the router models use for the
// values they pick off the status pages: display name -> marker.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lk {

class TKeyList {
 public:
  using Pair = std::pair<std::string, std::string>;

  // Setting an existing name (case ignored) replaces that line in place, spelled as
  // given; a new name is appended; an empty value removes the name.
  void SetValue(std::string_view name, std::string_view value);

  // The value of name (case ignored), empty when absent.
  std::string Value(std::string_view name) const;
  // Index of name (case ignored) or -1.
  int IndexOfName(std::string_view name) const;

  const std::vector<Pair>& Pairs() const { return pairs_; }
  size_t Count() const { return pairs_.size(); }
  bool Empty() const { return pairs_.empty(); }
  void Clear() { pairs_.clear(); }

  bool operator==(const TKeyList&) const = default;

 private:
  std::vector<Pair> pairs_;
};

}  // namespace lk
