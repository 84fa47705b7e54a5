/*
 * Turns the program's message-box requests into modal QMessageBox dialogs. The message kind picks
 * the icon, the button-set code picks the buttons and the default one, and the pressed button is
 * mapped back to the program's id. While it lives, the presenter is registered for MsgBox and
 * PlainMessage.
 */
#include "ui/QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/AnsiQt.h"

namespace lk {
namespace {

QMessageBox::Icon IconOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::mkError:
      return QMessageBox::Critical;
    case TMsgKind::mkInformation:
      return QMessageBox::Information;
    case TMsgKind::mkQuestion:
    case TMsgKind::mkConfirmation:
      return QMessageBox::Question;
    case TMsgKind::mkWarning:
      return QMessageBox::Warning;
  }
  // Only a value outside the enumerators gets here; such a box shows no icon.
  return QMessageBox::NoIcon;
}

struct TButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button;
};

// The first button of each set is the default, so Enter chooses it. An unknown set code gets a
// single OK button.
TButtonSet ButtonsOf(unsigned set) {
  switch (set) {
    case mbAbortRetryIgnore:
      return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort};
    case mbOKCancel:
      return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok};
    case mbRetryCancel:
      return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry};
    case mbYesNo:
      return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
    case mbYesNoCancel:
      return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes};
    default:
      return {QMessageBox::Ok, QMessageBox::Ok};
  }
}

// The button set is consulted only when the pressed value matches no standard button.
int ResultOf(int pressed, unsigned set) {
  switch (pressed) {
    case QMessageBox::Ok:
      return idOK;
    case QMessageBox::Cancel:
      return idCancel;
    case QMessageBox::Abort:
      return idAbort;
    case QMessageBox::Retry:
      return idRetry;
    case QMessageBox::Ignore:
      return idIgnore;
    case QMessageBox::Yes:
      return idYes;
    case QMessageBox::No:
      return idNo;
  }
  // Closed by the window manager: Cancel where the set has one, else its "no" answer.
  switch (set) {
    case mbYesNo:
      return idNo;
    case mbAbortRetryIgnore:
      return idAbort;
    case mbOK:
      return idOK;
    default:
      return idCancel;
  }
}

}  // namespace

QtMessagePresenter::QtMessagePresenter() { SetMessagePresenter(this); }

QtMessagePresenter::~QtMessagePresenter() { SetMessagePresenter(nullptr); }

int QtMessagePresenter::ShowMessageBox(const std::string& text, const std::string& caption,
                                       TMsgKind kind, unsigned buttons) {
  const TButtonSet set = ButtonsOf(buttons);
  // The box is parented to the active window, which may be none. exec blocks in a nested event
  // loop until the box closes.
  QMessageBox box(IconOf(kind), AnsiToQt(caption), AnsiToQt(text), set.buttons,
                  QApplication::activeWindow());
  box.setDefaultButton(set.default_button);
  return ResultOf(box.exec(), buttons);
}

void QtMessagePresenter::ShowPlainMessage(const std::string& text) {
  // The caption is the application's display name, and the result is dropped.
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), AnsiToQt(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace lk
