/*
 * Implements the case-insensitive key tree. Each Key keeps its values and children in vectors in
 * insertion order, plus hash maps from the upper-cased name (via ansi::UpperCase) to the vector
 * position, so lookups by any spelling take one hash probe. Removals erase from the vector and
 * then lower every stored position above the gap. Path operations walk from the virtual root
 * through FindChild or AddChild one part at a time, and Clone rebuilds a second tree through the
 * same SetValue and AddChild calls.
 */
#include "platform/RegTree.h"

#include "platform/Ansi.h"

namespace lk {

const RegValue* RegTree::Key::FindValue(std::string_view name) const {
  const auto it = value_index_.find(ansi::UpperCase(name));
  // The pointer points into values_, so a later SetValue that grows the vector, or a RemoveValue,
  // can leave it dangling.
  return it == value_index_.end() ? nullptr : &values_[it->second].second;
}

void RegTree::Key::SetValue(std::string_view name, RegValue value) {
  std::string folded = ansi::UpperCase(name);
  if (const auto it = value_index_.find(folded); it != value_index_.end()) {
    values_[it->second].second = std::move(value);
    return;
  }
  // The position is taken before the append, so it equals the new entry's index. The map holds the
  // folded name, and the vector keeps the caller's spelling: setting "Foo" and then "FOO" updates
  // the one "Foo" entry.
  value_index_.emplace(std::move(folded), values_.size());
  values_.emplace_back(std::string(name), std::move(value));
}

bool RegTree::Key::RemoveValue(std::string_view name) {
  const auto it = value_index_.find(ansi::UpperCase(name));
  if (it == value_index_.end()) return false;
  const size_t pos = it->second;
  value_index_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Erasing moves each later entry down one place. Removing position 1 of three turns the old
  // index 2 into 1.
  for (auto& entry : value_index_) {
    if (entry.second > pos) --entry.second;
  }
  return true;
}

RegTree::Key* RegTree::Key::FindChild(std::string_view name) const {
  const auto it = child_index_.find(ansi::UpperCase(name));
  return it == child_index_.end() ? nullptr : children_[it->second].get();
}

RegTree::Key& RegTree::Key::AddChild(std::string_view name) {
  std::string folded = ansi::UpperCase(name);
  if (const auto it = child_index_.find(folded); it != child_index_.end()) {
    return *children_[it->second];
  }
  child_index_.emplace(std::move(folded), children_.size());
  children_.push_back(std::make_unique<Key>(std::string(name)));
  return *children_.back();
}

bool RegTree::Key::RemoveChild(std::string_view name) {
  const auto it = child_index_.find(ansi::UpperCase(name));
  if (it == child_index_.end()) return false;
  const size_t pos = it->second;
  child_index_.erase(it);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(pos));
  for (auto& entry : child_index_) {
    if (entry.second > pos) --entry.second;
  }
  return true;
}

bool RegTree::ValidValueName(std::string_view name) {
  // The explicit length of 3 keeps the zero byte in the set; a bare literal would end at it.
  return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool RegTree::ValidKeyName(std::string_view name) {
  return !name.empty() &&
         name.find_first_of(std::string_view("\r\n\0\\", 4)) == std::string_view::npos;
}

bool RegTree::SplitPath(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  size_t start = 0;
  // The `<=` lets the loop take the text after the last backslash. For "A\B" the parts are "A"
  // (0..1) and then "B" (2..3), and the loop stops at start 4. An empty path yields no parts and
  // true.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      // The check runs before the push, so the 513th non-empty part fails.
      if (!ValidKeyName(part) || parts.size() >= kMaxDepth) return false;
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return true;
}

const RegTree::Key* RegTree::Find(const std::vector<std::string>& parts) const {
  const Key* key = &root_;
  for (const std::string& part : parts) {
    key = key->FindChild(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

RegTree::Key* RegTree::Find(const std::vector<std::string>& parts) {
  return const_cast<Key*>(static_cast<const RegTree*>(this)->Find(parts));
}

RegTree::Key* RegTree::Create(const std::vector<std::string>& parts) {
  if (parts.size() > kMaxDepth) return nullptr;
  Key* key = &root_;
  for (const std::string& part : parts) {
    // When a name is invalid midway, the keys added before it stay in the tree.
    if (!ValidKeyName(part)) return nullptr;
    key = &key->AddChild(part);
  }
  return key;
}

bool RegTree::Remove(const std::vector<std::string>& parts) {
  if (parts.empty()) return false;
  Key* parent = &root_;
  // The loop stops one short, at the parent. An empty list answers false, so the root is never
  // removed.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    parent = parent->FindChild(parts[i]);
    if (parent == nullptr) return false;
  }
  return parent->RemoveChild(parts.back());
}

std::unique_ptr<RegTree> RegTree::Clone() const {
  auto copy = std::make_unique<RegTree>();
  // Iterative, so a deep tree cannot exhaust the stack.
  std::vector<std::pair<const Key*, Key*>> todo{{&root_, &copy->root_}};
  while (!todo.empty()) {
    const auto [from, to] = todo.back();
    todo.pop_back();
    // On a fresh key, SetValue and AddChild append in source order. Each key's child list is built
    // when its parent is taken from the stack, so popping children in reverse keeps every order.
    for (const auto& [name, value] : from->Values()) to->SetValue(name, value);
    for (const auto& child : from->Children()) {
      todo.emplace_back(child.get(), &to->AddChild(child->Name()));
    }
  }
  return copy;
}

}  // namespace lk
