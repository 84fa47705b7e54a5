#pragma once
// Message boxes of the desktop program: MsgBox and PlainMessage shown as QMessageBox.
#include "i18n/MsgBox.h"

class QWidget;

namespace lk {

class QtMessagePresenter final : public IMessagePresenter {
 public:
  // Installs itself as the program's presenter while it lives.
  QtMessagePresenter();
  ~QtMessagePresenter() override;
  QtMessagePresenter(const QtMessagePresenter&) = delete;
  QtMessagePresenter& operator=(const QtMessagePresenter&) = delete;

  int ShowMessageBox(const std::string& text, const std::string& caption, TMsgKind kind,
                     unsigned buttons) override;
  void ShowPlainMessage(const std::string& text) override;
};

}  // namespace lk
