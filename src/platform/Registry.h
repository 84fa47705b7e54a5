#pragma once
// The per-user key tree with typed values that the settings live in, kept as a
// REGEDIT4-style text file (mode 0600). Key paths are relative to HKEY_CURRENT_USER,
// parts separated by backslashes, compared without regard to case. Every change is
// written atomically under a file lock after re-reading the file, so two instances
// never lose each other's values. An unreadable or malformed file is moved aside as
// "<file>.bad" with a warning on stderr, and the tree starts empty.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lk {

enum class RegType : uint32_t {
  String = 1,  // REG_SZ
  Binary = 3,  // REG_BINARY
};

struct RegValue {
  RegType type = RegType::String;
  std::string data;  // the value's bytes exactly as stored (a string's zero byte included)
};

class RegTree;

enum class RegQueryResult {
  Ok,
  NotFound,  // key or value missing
  MoreData,  // the buffer is too small; *size holds the size needed
};

class Registry {
 public:
  // The file of the program's settings: $XDG_CONFIG_HOME/LinkKeeper/user.reg.
  static std::filesystem::path DefaultFile();

  explicit Registry(std::filesystem::path file = DefaultFile());

  const std::filesystem::path& File() const { return file_; }

  bool KeyExists(const std::string& key) const;
  // Creates the key and its missing parents; true when it exists afterwards.
  bool CreateKey(const std::string& key);
  // Deletes the key with everything below it; false when it did not exist or the
  // file could not be written.
  bool DeleteKey(const std::string& key);

  std::optional<RegValue> QueryValue(const std::string& key, const std::string& name) const;
  // The classic query: with buffer == nullptr or *size too small, answers MoreData
  // (or Ok for a null buffer) and sets *size to the value's size; otherwise copies the
  // data, sets *size and *type.
  RegQueryResult QueryValue(const std::string& key, const std::string& name, RegType* type,
                            char* buffer, size_t* size) const;

  // Sets a value; the key must exist. A new name goes to the end of the key's values.
  bool SetValue(const std::string& key, const std::string& name, RegType type,
                const std::string& data);
  bool DeleteValue(const std::string& key, const std::string& name);

  // Value names in insertion order; empty when the key is missing.
  std::vector<std::string> ValueNames(const std::string& key) const;
  // Names (last part only) of the key's direct sub-keys.
  std::vector<std::string> SubKeys(const std::string& key) const;

 private:
  struct State;

  // Runs change on the freshly read tree under the file lock and writes the result;
  // nothing is written when change answers false.
  bool Modify(const std::function<bool(RegTree&)>& change);

  std::filesystem::path file_;
  // The parsed file, shared by copies of this object (they name the same file).
  std::shared_ptr<State> state_;
};

}  // namespace lk
