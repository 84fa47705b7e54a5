#pragma once
// Shared bits of the dialog tests: the source folder, the real message texts, widget
// look-up by objectName.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "i18n/MessageCatalogue.h"

namespace lk::test {

inline std::filesystem::path SourceDir() {
  if (const char* dir = std::getenv("LK_SOURCE_DIR"); dir && *dir) return dir;
  // tests/ui/dialogs/<file> -> the repository root.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

inline std::string LangDir() { return (SourceDir() / "data" / "lang").string() + "/"; }

// The German message texts (host-name prompts, rsLKEditInfo ...).
inline void LoadGermanMessages() {
  SetMessageFile(LangDir() + "Deutsch.msg");
  LoadMessages();
}

template <class T>
T* Find(QObject* root, const char* name) {
  T* found = root->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

}  // namespace lk::test
