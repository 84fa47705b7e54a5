#pragma once
// The per-user key tree with typed values that the settings live in, kept as a
// REGEDIT4-style text file (mode 0600). Key paths are relative to HKEY_CURRENT_USER,
// parts separated by backslashes, compared without regard to case. Every change is
// written atomically under a file lock after re-reading the file, so two instances
// never lose each other's values. An unreadable or malformed file is moved aside as
// "<file>.bad" with a warning on stderr, and the tree starts empty.
//
// Many changes at once go in a batch (Batch, or BeginUpdate/EndUpdate): inside it
// changes reach the tree in memory only, reads see them, and the file is written once
// at the outermost end, the same way as a single change (re-read under the lock, the
// changes applied to it in their order, atomic replace).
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

  // Starts a batch, or nests one in the running batch. A batch covers this object and
  // its copies (they share one tree), from every thread.
  void BeginUpdate();
  // Ends the innermost batch; the outermost end writes the file. False when there was
  // no batch, the file could not be written (the batch's changes are then lost, as a
  // failed single change is), or a change no longer applied to the file as re-read
  // (say its key was deleted by another program meanwhile); the others are written.
  // A batch never ended is written when the last copy of the object goes.
  bool EndUpdate();
  bool InUpdate() const;

  // A batch for a scope. It ends at End() or when the scope is left, by an exception
  // too: what was changed before stays changed, as it would without a batch.
  class Batch {
   public:
    explicit Batch(Registry& registry) : registry_(&registry) { registry.BeginUpdate(); }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Ends the batch now; see EndUpdate. Later calls answer true and do nothing.
    bool End();

   private:
    Registry* registry_;
  };

 private:
  struct State;
  enum class Outcome { Changed, Unchanged, Failed };
  // A change to the tree; it answers Unchanged or Failed before it touches the tree, so
  // it can be replayed on the file as re-read at a batch's end.
  using Change = std::function<Outcome(RegTree&)>;

  // Outside a batch: runs change on the freshly read tree under the file lock and
  // writes the result when it changed; true when written. In a batch: runs it on the
  // batch's tree and keeps it for the end; true when it changed something.
  bool Modify(Change change);

  std::filesystem::path file_;
  // The parsed file, shared by copies of this object (they name the same file).
  std::shared_ptr<State> state_;
};

}  // namespace lk
