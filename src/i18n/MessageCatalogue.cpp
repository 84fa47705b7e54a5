/*
 * Maps each catalogue name to a member of TMessageTexts and fills those members from a message
 * file of name=text lines. The file is read into a line cache on the first lookup after
 * SetMessageFile empties it. GetMessage scans that cache for the first line whose name matches
 * without regard to letter case, and unescapes its text. LoadMessages walks the name table in
 * order, so each name missing from the file raises its own plain message box and leaves its member
 * empty. The free functions at the end all route to one function-static catalogue.
 */
#include "i18n/MessageCatalogue.h"

#include <utility>

#include "i18n/MsgBox.h"
#include "platform/Ansi.h"
#include "platform/TextLines.h"

namespace lk {
namespace {

// A message file is a few kilobytes; anything far beyond is not one.
constexpr size_t kMaxMessageFileSize = 4 * 1024 * 1024;

using TextField = std::string TMessageTexts::*;

// The one table of names and member pointers, read by both MessageNames and LoadMessages, so the
// order here is the lookup order.
const std::vector<std::pair<std::string, TextField>>& Fields() {
  static const std::vector<std::pair<std::string, TextField>> fields = {
      {"rsHomepageURL", &TMessageTexts::rsHomepageURL},
      {"rsWarning", &TMessageTexts::rsWarning},
      {"rsQuestion", &TMessageTexts::rsQuestion},
      {"rsConfirmation", &TMessageTexts::rsConfirmation},
      {"rsInformation", &TMessageTexts::rsInformation},
      {"rsError", &TMessageTexts::rsError},
      {"rsNoRouterSelected", &TMessageTexts::rsNoRouterSelected},
      {"rsOnline", &TMessageTexts::rsOnline},
      {"rsRouterIsOnline", &TMessageTexts::rsRouterIsOnline},
      {"rsOffline", &TMessageTexts::rsOffline},
      {"rsRouterIsOffline", &TMessageTexts::rsRouterIsOffline},
      {"rsDeactivateDebugWindow", &TMessageTexts::rsDeactivateDebugWindow},
      {"rsFrom", &TMessageTexts::rsFrom},
      {"rsVersion", &TMessageTexts::rsVersion},
      {"rsCantWriteToRegistry", &TMessageTexts::rsCantWriteToRegistry},
      {"rsCantDeleteValueFromRegistry", &TMessageTexts::rsCantDeleteValueFromRegistry},
      {"rsAddHostNameCaption", &TMessageTexts::rsAddHostNameCaption},
      {"rsAddHostNameLabel", &TMessageTexts::rsAddHostNameLabel},
      {"rsHostNameAlwaysExists", &TMessageTexts::rsHostNameAlwaysExists},
      {"rsIPUploadFailed", &TMessageTexts::rsIPUploadFailed},
      {"rsAppAlwaysRunning", &TMessageTexts::rsAppAlwaysRunning},
      {"rsRoutersDatVersionError", &TMessageTexts::rsRoutersDatVersionError},
      {"rsActive", &TMessageTexts::rsActive},
      {"rsCantCloseDebugWindow", &TMessageTexts::rsCantCloseDebugWindow},
      {"rsLKEditInfo", &TMessageTexts::rsLKEditInfo},
      {"rsClientsConnected", &TMessageTexts::rsClientsConnected},
      {"rsOnlineUpdateHint", &TMessageTexts::rsOnlineUpdateHint},
      {"rsIPCFailed", &TMessageTexts::rsIPCFailed},
      {"rsFreshenExecuteError", &TMessageTexts::rsFreshenExecuteError},
      {"rsOnlineUpdateRestart", &TMessageTexts::rsOnlineUpdateRestart},
  };
  return fields;
}

}  // namespace

const std::vector<std::string>& MessageNames() {
  // Built once, on the first call, from Fields in the same order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, field] : Fields()) out.push_back(name);
    return out;
  }();
  return names;
}

std::string UnescapeMessageText(std::string text) {
  // The closing quote is cut only when an opening one was: "Hi" becomes Hi, Hi" keeps its quote,
  // and a lone " becomes empty.
  if (!text.empty() && text.front() == '"') {
    text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a backslash followed by n or N is an escape; any other backslash, including one at the
    // very end, is copied as is, so a\nb becomes a, CR LF, b.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void TMessageCatalogue::SetMessageFile(const std::string& path) {
  message_file_ = path;
  // Clearing the cache makes the next GetMessage read the new file.
  cache_.clear();
}

void TMessageCatalogue::LoadCache() {
  std::string content;
  // An unreadable, oversized or empty file leaves the cache empty, so the next lookup tries to
  // read the file again.
  if (ReadFileBounded(message_file_, kMaxMessageFileSize, content)) cache_ = SplitTextLines(content);
}

std::string TMessageCatalogue::GetMessage(const std::string& name) {
  if (cache_.empty()) LoadCache();
  for (const std::string& line : cache_) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the part before the first = is the name, so the text itself may contain = signs.
    if (ansi::SameText(std::string_view(line).substr(0, eq), name)) {
      return UnescapeMessageText(line.substr(eq + 1));
    }
  }
  PlainMessage(name + " doesn't exists");
  return {};
}

void TMessageCatalogue::LoadMessages() {
  // A missing name shows one box during this loop and stores the empty text.
  for (const auto& [name, field] : Fields()) texts_.*field = GetMessage(name);
}

void TMessageCatalogue::ClearTexts() { texts_ = TMessageTexts{}; }

TMessageCatalogue& Catalogue() {
  static TMessageCatalogue catalogue;
  return catalogue;
}

const TMessageTexts& Messages() { return Catalogue().Texts(); }
std::string GetMessage(const std::string& name) { return Catalogue().GetMessage(name); }
void LoadMessages() { Catalogue().LoadMessages(); }
void SetMessageFile(const std::string& path) { Catalogue().SetMessageFile(path); }

}  // namespace lk
