/*
 * Writes the controller's reports to a stream as text lines: tool tips become status lines, trace
 * lines are prefixed, and the server label is written only when it changes. Command enable states
 * are kept in a map so the controller can read them back.
 */
#include "ConsoleMainView.h"

#include "TerminalText.h"

namespace lkctl {

ConsoleMainView::ConsoleMainView(std::ostream& out, std::function<void()> quit)
    : out_(out), quit_(std::move(quit)) {}

void ConsoleMainView::SetCommandEnabled(lk::TMainCommand command, bool enabled) {
  commands_[command] = enabled;
}

bool ConsoleMainView::CommandEnabled(lk::TMainCommand command) const {
  const auto it = commands_.find(command);
  // A command that was never set counts as disabled.
  return it != commands_.end() && it->second;
}

void ConsoleMainView::SetTrayToolTip(const std::string& text) {
  out_ << "status: " << Printable(text) << std::endl;
}

void ConsoleMainView::SetServerLabel(bool visible, const std::string& text) {
  // Said once per change, not at every re-labelling.
  if (!visible || text == server_label_) return;
  server_label_ = text;
  out_ << Printable(text) << std::endl;
}

void ConsoleMainView::AddTraceLine(const std::string& line) {
  out_ << "trace: " << Printable(line) << std::endl;
}

void ConsoleMainView::Quit() {
  if (quit_) quit_();
}

}  // namespace lkctl
