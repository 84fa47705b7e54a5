#pragma once
// The settings key tree in memory. Keys keep the spelling of their creation and are
// found without regard to case; values keep their insertion order. The virtual root's
// children are the hives ("HKEY_CURRENT_USER", ...).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace lk {

class RegTree {
 public:
  // Most levels a key path may have below the virtual root (the Windows limit).
  static constexpr size_t kMaxDepth = 512;

  class Key {
   public:
    explicit Key(std::string name = {}) : name_(std::move(name)) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    const std::string& Name() const { return name_; }

    const std::vector<std::pair<std::string, RegValue>>& Values() const { return values_; }
    const RegValue* FindValue(std::string_view name) const;
    // A new name goes to the end; an existing one keeps its place and spelling.
    void SetValue(std::string_view name, RegValue value);
    bool RemoveValue(std::string_view name);

    const std::vector<std::unique_ptr<Key>>& Children() const { return children_; }
    Key* FindChild(std::string_view name) const;
    // The existing child of that name, or a new one at the end.
    Key& AddChild(std::string_view name);
    bool RemoveChild(std::string_view name);

   private:
    std::string name_;
    std::vector<std::pair<std::string, RegValue>> values_;
    std::vector<std::unique_ptr<Key>> children_;
    // Folded name -> position, so large files do not make lookups quadratic.
    std::unordered_map<std::string, size_t> value_index_;
    std::unordered_map<std::string, size_t> child_index_;
  };

  // A name may hold any byte but a line break or a zero byte (the file could not
  // carry them); a key name also no backslash and must not be empty.
  static bool ValidValueName(std::string_view name);
  static bool ValidKeyName(std::string_view name);

  // Splits a key path at backslashes, skipping empty parts; false when a part is not a
  // valid key name or the path is deeper than kMaxDepth.
  static bool SplitPath(std::string_view path, std::vector<std::string>& parts);

  Key& Root() { return root_; }
  const Key& Root() const { return root_; }

  // Parts below the virtual root; an empty list is the root itself.
  const Key* Find(const std::vector<std::string>& parts) const;
  Key* Find(const std::vector<std::string>& parts);
  // Creates the missing keys along the path; nullptr when it is too deep.
  Key* Create(const std::vector<std::string>& parts);
  // Removes the last key of the path with its tree; false when it does not exist.
  bool Remove(const std::vector<std::string>& parts);

  // A deep copy: same keys, values and orders.
  std::unique_ptr<RegTree> Clone() const;

 private:
  Key root_;
};

}  // namespace lk
