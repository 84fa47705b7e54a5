#pragma once
// The language index "LinkKeeper.lng": which languages exist, which files each one uses,
// and the switch of the current language (which also picks the message file).
#include <string>
#include <vector>

#include "i18n/MessageCatalogue.h"

namespace lk {

// A language's files, each a full path: the index file's folder + the name in the index.
struct TLanguageInfo {
  std::string LangFile;
  std::string MsgFile;
  std::string File1;
  std::string File2;
  std::string File3;
};

struct TLanguageEntry {
  std::string Name;
  TLanguageInfo Info;
};

class TMyLocalization {
 public:
  // The catalogue whose message file follows the current language.
  explicit TMyLocalization(TMessageCatalogue& catalogue = Catalogue());
  TMyLocalization(const TMyLocalization&) = delete;
  TMyLocalization& operator=(const TMyLocalization&) = delete;

  // Full path (Windows-1252) of the index. Setting a path that differs from the current
  // one reads the index; an index that cannot be opened leaves the list as it was (one
  // nameless entry without files if it was empty). Every reading empties the
  // catalogue's message cache.
  void SetLanguageFile(const std::string& path);
  const std::string& LanguageFile() const { return language_file_; }

  // In index order; empty only until the first index path is set.
  const std::vector<TLanguageEntry>& AvailLanguages() const { return languages_; }
  std::vector<std::string> LanguageNames() const;
  // Position of a language (letter case ignored), or -1.
  int IndexOfLanguage(const std::string& name) const;

  // Switches to a language of the list: its language and further file paths become
  // current and its message file becomes the catalogue's. The same name again does
  // nothing; an unknown name is stored, but the paths stay those of the previous one.
  void SetCurrentLanguage(const std::string& name);
  const std::string& CurrentLanguage() const { return current_language_; }

  // The current language's window texts (read when a window is translated).
  const std::string& CurrentLanguageFile() const { return current_lang_file_; }

  const std::string& File1File() const { return file1_; }
  const std::string& File2File() const { return file2_; }
  const std::string& File3File() const { return file3_; }
  void SetFile1File(const std::string& path) { file1_ = path; }
  void SetFile2File(const std::string& path) { file2_ = path; }
  void SetFile3File(const std::string& path) { file3_ = path; }

 private:
  void ReadIndex();

  TMessageCatalogue& catalogue_;
  std::string language_file_;
  std::vector<TLanguageEntry> languages_;
  std::string current_language_;
  std::string current_lang_file_;
  std::string file1_;
  std::string file2_;
  std::string file3_;
};

}  // namespace lk
