#pragma once
// The one way the program's code shows message boxes. The core only declares what it
// needs; the desktop program presents them with Qt, lkctl prints them to stderr and
// tests record them.
#include <string>

namespace lk {

enum class TMsgKind : int {
  mkError = 0,
  mkInformation = 1,
  mkQuestion = 2,
  mkWarning = 3,
  mkConfirmation = 4,
};

// Button sets; the program passes exactly one member.
enum TMsgButtons : unsigned {
  mbAbortRetryIgnore = 1,
  mbOK = 2,
  mbOKCancel = 4,
  mbRetryCancel = 8,
  mbYesNo = 16,
  mbYesNoCancel = 32,
};

// Identifiers of the pressed button (the classic message-box numbers).
enum TMsgResult : int {
  idOK = 1,
  idCancel = 2,
  idAbort = 3,
  idRetry = 4,
  idIgnore = 5,
  idYes = 6,
  idNo = 7,
};

class IMessagePresenter {
 public:
  virtual ~IMessagePresenter() = default;
  // A message box with a caption, an icon for the kind and a button set; returns
  // the pressed button. All texts are Windows-1252.
  virtual int ShowMessageBox(const std::string& text, const std::string& caption, TMsgKind kind,
                             unsigned buttons) = 0;
  // The toolkit's simplest box: text, OK button, the application title as caption.
  virtual void ShowPlainMessage(const std::string& text) = 0;
};

// Installs the program-wide presenter; nullptr restores the default, which writes to
// stderr and answers the first button of the set. Not owned.
void SetMessagePresenter(IMessagePresenter* presenter);
IMessagePresenter& MessagePresenter();

// Shows text; an empty caption takes the kind's catalogue text (rsError, ...).
int MsgBox(const std::string& text, const std::string& caption, TMsgKind kind, unsigned buttons);

// A plain message box (reports of the stores, the language files and the catalogue).
void PlainMessage(const std::string& text);

}  // namespace lk
