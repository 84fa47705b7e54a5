#pragma once
// The command-line commands ("/C", "/D", "/U1".."/U3", "/Q") carried out at the first
// status report, by pressing the main window's own buttons as a user would.
#include <chrono>
#include <functional>

#include "desktop/TCommandLineOptions.h"

namespace lk {

enum class TPendingButton { pbConnect, pbDisconnect, pbUserDef1, pbUserDef2, pbUserDef3 };

// What the pending commands need of the main window.
class IPendingCommandTarget {
 public:
  virtual ~IPendingCommandTarget() = default;
  // The button's state as the report just left it.
  virtual bool ButtonEnabled(TPendingButton button) const = 0;
  // Presses ConnectBtn, DisconnectBtn or UserDefBtn1..3.
  virtual void PressButton(TPendingButton button) = 0;
  // Presses ExitBtn: the normal close request, which may be refused.
  virtual void PressExit() = 0;
};

class TPendingCommands {
 public:
  // Waits the given time while the UI goes on (reports that arrive meanwhile come back
  // into AtReport).
  using TDelay = std::function<void(std::chrono::milliseconds)>;
  static constexpr std::chrono::milliseconds kReconnectDelay{500};

  TPendingCommands(IPendingCommandTarget& target, TDelay delay, const TCommandLineOptions& options);

  // Called at every status report, after the buttons show the reported state. Only the
  // first report finds commands: afterwards all but "/Q" are cleared. Re-entrant from
  // inside the delay.
  void AtReport(bool online);

  // Drops every pending command but "/Q".
  void Clear();

  // A command is still waiting for the first report.
  bool Pending() const;
  const TCommandLineOptions& Flags() const { return flags_; }

 private:
  void UserDefinedActions();
  void Exit();

  IPendingCommandTarget& target_;
  TDelay delay_;
  TCommandLineOptions flags_;
  bool exit_pressed_ = false;        // ExitBtn was pressed by this handling
  bool quit_after_actions_ = false;  // a user-defined action ran and "/Q" is given
};

}  // namespace lk
