#pragma once
// The main-window view of "lkctl serve": the state reports, the client count and the
// trace lines go to standard output; the rules stay in the controller.
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "shell/IMainView.h"

namespace lkctl {

class ConsoleMainView final : public lk::IMainView {
 public:
  // quit ends the serving loop.
  ConsoleMainView(std::ostream& out, std::function<void()> quit);

  void SetStateText(const std::string&) override {}
  void SetIPText(const std::string&) override {}
  void SetCommandEnabled(lk::TMainCommand command, bool enabled) override;
  bool CommandEnabled(lk::TMainCommand command) const override;
  // One line per report: the tool tip says state and IP in the user's language.
  void SetTrayToolTip(const std::string& text) override;
  void SetTrayAnimation(bool) override {}
  void SetServerLabel(bool visible, const std::string& text) override;
  void SetManualUpdateEnabled(bool) override {}
  void ShowGrid(const std::vector<lk::TGridRow>&) override {}
  void FitGridColumn() override {}
  void AddTraceLine(const std::string& line) override;
  void SetTraceWindow(bool, bool) override {}
  // There is no window to close, so the trace never holds the program.
  bool TraceWindowVisible() const override { return false; }
  void Quit() override;

 private:
  std::ostream& out_;
  std::function<void()> quit_;
  std::map<lk::TMainCommand, bool> commands_;
  std::string server_label_;
};

}  // namespace lkctl
