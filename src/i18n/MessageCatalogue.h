#pragma once
// The program-wide texts that code shows in message boxes, labels and tool tips,
// filled from the current language's message file (name=text lines).
#include <string>
#include <vector>

namespace lk {

struct TMessageTexts {
  std::string rsHomepageURL;
  std::string rsWarning;
  std::string rsQuestion;
  std::string rsConfirmation;
  std::string rsInformation;
  std::string rsError;
  std::string rsNoRouterSelected;
  std::string rsOnline;
  std::string rsRouterIsOnline;
  std::string rsOffline;
  std::string rsRouterIsOffline;
  std::string rsDeactivateDebugWindow;
  std::string rsFrom;
  std::string rsVersion;
  std::string rsCantWriteToRegistry;
  std::string rsCantDeleteValueFromRegistry;
  std::string rsAddHostNameCaption;
  std::string rsAddHostNameLabel;
  std::string rsHostNameAlwaysExists;
  std::string rsIPUploadFailed;
  std::string rsAppAlwaysRunning;
  std::string rsRoutersDatVersionError;
  std::string rsActive;
  std::string rsCantCloseDebugWindow;
  std::string rsLKEditInfo;
  std::string rsClientsConnected;
  std::string rsOnlineUpdateHint;
  std::string rsIPCFailed;
  std::string rsFreshenExecuteError;
  std::string rsOnlineUpdateRestart;
};

// The catalogue names in the order LoadMessages looks them up.
const std::vector<std::string>& MessageNames();

class TMessageCatalogue {
 public:
  // Makes path (Windows-1252 text) the current message file and empties the cache.
  void SetMessageFile(const std::string& path);
  const std::string& MessageFile() const { return message_file_; }

  // The text of the first line named name (case ignored), escapes applied. A missing
  // name is reported with a plain message box and gives the empty text.
  std::string GetMessage(const std::string& name);

  // Looks every catalogue name up, in order, and stores the texts.
  void LoadMessages();

  // Empties the texts (at program end).
  void ClearTexts();

  const TMessageTexts& Texts() const { return texts_; }

 private:
  void LoadCache();

  std::string message_file_;
  std::vector<std::string> cache_;
  TMessageTexts texts_;
};

// Message text escapes: one leading double quote, then one trailing double quote, are
// removed; "\n" (either case of n) becomes CR LF.
std::string UnescapeMessageText(std::string text);

// The program-wide catalogue and shortcuts to it.
TMessageCatalogue& Catalogue();
const TMessageTexts& Messages();
std::string GetMessage(const std::string& name);
void LoadMessages();
void SetMessageFile(const std::string& path);

}  // namespace lk
