#pragma once
// Typed, section-oriented access to the settings key tree. Failures are reported in
// ErrorCode, never thrown; reads fall back to their defaults.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace lk {

class TTheRegIniFile {
 public:
  enum : int32_t {
    ecOk = 0,
    ecReadFailed = 1,
    ecNotInteger = 2,
    ecEraseFailed = 4,
    ecWriteFailed = 5,
    ecNotDate = 6,
  };

  explicit TTheRegIniFile(Registry& registry);
  ~TTheRegIniFile();
  TTheRegIniFile(const TTheRegIniFile&) = delete;
  TTheRegIniFile& operator=(const TTheRegIniFile&) = delete;

  // Key path below the root, e.g. "\Software\Velmora Software\LinkKeeper\".
  std::string Area;
  // Sub-key below Area that the value operations work on.
  std::string Section;

  int32_t ErrorCode() const { return error_code_; }

  std::string ReadString(const std::string& name, const std::string& def);
  int32_t ReadInteger(const std::string& name, int32_t def);
  bool ReadBool(const std::string& name, bool def);
  double ReadDate(const std::string& name, double def);
  // Fills stream (emptied first) with the value's bytes.
  void ReadBinary(const std::string& name, std::string& stream);

  void WriteString(const std::string& name, const std::string& text);
  void WriteInteger(const std::string& name, int32_t value);
  void WriteBool(const std::string& name, bool value);
  void WriteDate(const std::string& name, double value);
  void WriteBinary(const std::string& name, const std::string& stream);

  void ReadValueNames(std::vector<std::string>& list);
  void EraseSection(bool delete_key);

  // Many writes at once: the store's file is written once, at the outermost end (see
  // Registry::BeginUpdate). Each write inside reports as usual against the batch's
  // tree; an end that could not write everything sets ErrorCode to ecWriteFailed.
  void BeginUpdate();
  void EndUpdate();

  // A batch for a scope, ended by End() or when the scope is left, by an exception too.
  class Batch {
   public:
    explicit Batch(TTheRegIniFile& store) : store_(&store) { store.BeginUpdate(); }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void End();

   private:
    TTheRegIniFile* store_;
  };

  // The path the value operations address: Area without one leading backslash, a
  // backslash added when missing, then Section.
  std::string KeyPath() const;

 private:
  enum class Mode { Read, Write };
  bool OpenKey(Mode mode);
  void CloseKey();
  bool CheckAreaAndSection();
  std::string ReadText(const std::string& name, const std::string& def);
  void WriteData(const std::string& name, RegType type, const std::string& data);

  Registry& registry_;
  int32_t error_code_ = 0;
  // The one key kept open between operations.
  struct CachedKey {
    bool open = false;
    std::string path;
    Mode mode = Mode::Read;
  } cached_;
};

}  // namespace lk
