// Feeds one input both as a message file (catalogue lookups, escapes) and as a language
// index (INI reading, language list, language switch).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "i18n/TMyLocalization.h"

namespace {

class SilentPresenter final : public lk::IMessagePresenter {
 public:
  int ShowMessageBox(const std::string&, const std::string&, lk::TMsgKind, unsigned) override {
    return lk::idOK;
  }
  void ShowPlainMessage(const std::string&) override {}
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A private folder for the input file, removed at exit.
const std::string& Folder() {
  static const std::string* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "lk-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*folder, ec);
    });
    return new std::string(pattern + "/");  // left alive for the exit handler
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentPresenter presenter;
  lk::SetMessagePresenter(&presenter);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // "\n" becomes CR LF and quotes only go, so the text never grows.
  Check(lk::UnescapeMessageText(bytes).size() <= bytes.size());

  const std::string file = Folder() + "input.txt";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    return 0;
  }

  lk::TMessageCatalogue catalogue;
  catalogue.SetMessageFile(file);
  catalogue.LoadMessages();
  Check(catalogue.Texts().rsActive.size() <= bytes.size());

  lk::TMyLocalization loc(catalogue);
  loc.SetLanguageFile(file);
  Check(!loc.AvailLanguages().empty());
  for (const lk::TLanguageEntry& lang : loc.AvailLanguages()) {
    // Names in the index are joined to its folder; the files themselves are not read
    // here, an index may name any path.
    Check(lang.Info.MsgFile.rfind(Folder(), 0) == 0 || lang.Name.empty());
    loc.SetCurrentLanguage(lang.Name);
  }
  lk::SetMessagePresenter(nullptr);
  return 0;
}
