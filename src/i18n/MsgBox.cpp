/*
 * Keeps the program-wide presenter pointer and sends every box through it, falling back to a
 * static presenter that writes to stderr when none is installed. MsgBox fills an empty caption
 * from the kind's catalogue text before handing the box over, so that caption is empty until
 * LoadMessages has run. The fallback prints the kind, the caption and the text converted to UTF-8,
 * then answers with the first button of the set.
 */
#include "i18n/MsgBox.h"

#include <cstdio>

#include "i18n/MessageCatalogue.h"
#include "platform/Ansi.h"

namespace lk {
namespace {

const char* KindName(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::mkError: return "error";
    case TMsgKind::mkInformation: return "information";
    case TMsgKind::mkQuestion: return "question";
    case TMsgKind::mkWarning: return "warning";
    case TMsgKind::mkConfirmation: return "confirmation";
  }
  return "message";
}

// The checks run in this order, so mbYesNoCancel (32) gives idYes, mbRetryCancel gives idRetry,
// and 0 or an unknown bit gives idOK.
int FirstButton(unsigned buttons) {
  if (buttons & mbAbortRetryIgnore) return idAbort;
  if (buttons & (mbOK | mbOKCancel)) return idOK;
  if (buttons & mbRetryCancel) return idRetry;
  if (buttons & (mbYesNo | mbYesNoCancel)) return idYes;
  return idOK;
}

// Without a window system nobody can answer: print and take the first button.
class StderrPresenter final : public IMessagePresenter {
 public:
  int ShowMessageBox(const std::string& text, const std::string& caption, TMsgKind kind,
                     unsigned buttons) override {
    std::fprintf(stderr, "[%s] %s: %s\n", KindName(kind), ansi::ToUtf8(caption).c_str(),
                 ansi::ToUtf8(text).c_str());
    return FirstButton(buttons);
  }
  void ShowPlainMessage(const std::string& text) override {
    std::fprintf(stderr, "%s\n", ansi::ToUtf8(text).c_str());
  }
};

StderrPresenter g_default_presenter;
IMessagePresenter* g_presenter = nullptr;

}  // namespace

void SetMessagePresenter(IMessagePresenter* presenter) { g_presenter = presenter; }

IMessagePresenter& MessagePresenter() {
  // Only the pointer is kept, so an installed presenter must stay alive while it is set here.
  return g_presenter ? *g_presenter : g_default_presenter;
}

int MsgBox(const std::string& text, const std::string& caption, TMsgKind kind, unsigned buttons) {
  std::string shown_caption = caption;
  if (shown_caption.empty()) {
    const TMessageTexts& t = Messages();
    switch (kind) {
      case TMsgKind::mkError: shown_caption = t.rsError; break;
      case TMsgKind::mkInformation: shown_caption = t.rsInformation; break;
      case TMsgKind::mkQuestion: shown_caption = t.rsQuestion; break;
      case TMsgKind::mkWarning: shown_caption = t.rsWarning; break;
      case TMsgKind::mkConfirmation: shown_caption = t.rsConfirmation; break;
    }
  }
  return MessagePresenter().ShowMessageBox(text, shown_caption, kind, buttons);
}

void PlainMessage(const std::string& text) { MessagePresenter().ShowPlainMessage(text); }

}  // namespace lk
