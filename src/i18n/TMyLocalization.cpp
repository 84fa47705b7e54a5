/*
 * Reads the language index through TTheIniFile. Each key of its Languages section names a
 * language, and that language's own section lists its files relative to the index's folder.
 * SetLanguageFile rereads the index only when the path changes. SetCurrentLanguage copies the
 * chosen entry's paths into the current ones and hands its message file to the shared catalogue.
 */
#include "i18n/TMyLocalization.h"

#include "platform/Ansi.h"
#include "shell/TTheIniFile.h"

namespace lk {
namespace {

// The folder part of a path, with its trailing separator; empty for a bare file name.
std::string FolderOf(const std::string& path) {
  // Only / counts as a separator, e.g. a/b/x.lng gives a/b/.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TMyLocalization::TMyLocalization(TMessageCatalogue& catalogue) : catalogue_(catalogue) {}

void TMyLocalization::SetLanguageFile(const std::string& path) {
  if (path == language_file_) return;
  language_file_ = path;
  ReadIndex();
}

void TMyLocalization::ReadIndex() {
  TTheIniFile ini;
  ini.IniLocation = loUser;
  ini.SetIniFileName(language_file_);
  ini.SetOpen(true);
  // Any error (a missing file included) keeps the languages read before.
  if (ini.ErrorCode() == 0) {
    languages_.clear();
    std::vector<std::string> keys;
    ini.Section = "Languages";
    ini.ReadSection(keys);
    const std::string folder = FolderOf(language_file_);
    for (const std::string& key : keys) {
      TLanguageEntry entry;
      ini.Section = "Languages";
      entry.Name = ini.ReadString(key, "");
      // The language's name is also the name of the section that lists its file names.
      ini.Section = entry.Name;
      // A missing key leaves just the folder.
      entry.Info.LangFile = folder + ini.ReadString("langfile", "");
      entry.Info.MsgFile = folder + ini.ReadString("msgfile", "");
      entry.Info.File1 = folder + ini.ReadString("file1", "");
      entry.Info.File2 = folder + ini.ReadString("file2", "");
      entry.Info.File3 = folder + ini.ReadString("file3", "");
      languages_.push_back(std::move(entry));
    }
  }
  // Keeps the list non-empty after every reading, with one nameless entry when the index gave
  // none.
  if (languages_.empty()) languages_.push_back(TLanguageEntry{});
  // Passes the same path again only to empty the cache, so message texts are read afresh.
  catalogue_.SetMessageFile(catalogue_.MessageFile());  // empties the message cache
}

std::vector<std::string> TMyLocalization::LanguageNames() const {
  std::vector<std::string> names;
  names.reserve(languages_.size());
  for (const TLanguageEntry& entry : languages_) names.push_back(entry.Name);
  return names;
}

int TMyLocalization::IndexOfLanguage(const std::string& name) const {
  for (size_t i = 0; i < languages_.size(); ++i) {
    if (ansi::SameText(languages_[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

void TMyLocalization::SetCurrentLanguage(const std::string& name) {
  if (name == current_language_) return;
  // The name is stored before the lookup, so an unknown name still becomes current, and repeating
  // it returns early.
  current_language_ = name;
  const int index = IndexOfLanguage(name);
  if (index < 0) return;
  const TLanguageInfo& info = languages_[static_cast<size_t>(index)].Info;
  current_lang_file_ = info.LangFile;
  file1_ = info.File1;
  file2_ = info.File2;
  file3_ = info.File3;
  catalogue_.SetMessageFile(info.MsgFile);
}

}  // namespace lk
