/*
 * A message presenter for tests that registers itself as the global presenter for as long as it
 * lives. Each message box and each plain message is stored in order. Every box is answered with
 * the answer field, which stays idOK unless a test changes it.
 */
#pragma once
// Records every message box instead of showing it, and answers with a preset button.
#include <string>
#include <vector>

#include "i18n/MsgBox.h"

namespace lk::test {

class RecordingPresenter final : public IMessagePresenter {
 public:
  struct Box {
    std::string text;
    std::string caption;
    TMsgKind kind;
    unsigned buttons;
  };

  RecordingPresenter() { SetMessagePresenter(this); }
  // Resets the global presenter to null on destruction, so it no longer points at this object.
  ~RecordingPresenter() override { SetMessagePresenter(nullptr); }
  // Copies are deleted, so only this one object is ever the registered presenter.
  RecordingPresenter(const RecordingPresenter&) = delete;
  RecordingPresenter& operator=(const RecordingPresenter&) = delete;

  int ShowMessageBox(const std::string& text, const std::string& caption, TMsgKind kind,
                     unsigned buttons) override {
    boxes.push_back(Box{text, caption, kind, buttons});
    return answer;
  }
  void ShowPlainMessage(const std::string& text) override { plain.push_back(text); }

  std::vector<Box> boxes;
  std::vector<std::string> plain;
  int answer = idOK;
};

}  // namespace lk::test
