#include "shell/TPendingCommands.h"

namespace lk {

TPendingCommands::TPendingCommands(IPendingCommandTarget& target, TDelay delay,
                                   const TCommandLineOptions& options)
    : target_(target), delay_(std::move(delay)), flags_(options) {}

bool TPendingCommands::Pending() const {
  return flags_.CmdLineConnect || flags_.CmdLineDisconnect || flags_.CmdLineUserDef1 ||
         flags_.CmdLineUserDef2 || flags_.CmdLineUserDef3;
}

void TPendingCommands::Clear() {
  flags_.CmdLineConnect = false;
  flags_.CmdLineDisconnect = false;
  flags_.CmdLineUserDef1 = false;
  flags_.CmdLineUserDef2 = false;
  flags_.CmdLineUserDef3 = false;
}

void TPendingCommands::AtReport(bool online) {
  if (!Pending()) return;
  // A user-defined action needs the state this report found, so it goes first; the
  // disconnect below would take that state away.
  UserDefinedActions();

  TCommandLineOptions& f = flags_;
  if (online) {
    if (f.CmdLineDisconnect && target_.ButtonEnabled(TPendingButton::pbDisconnect)) {
      target_.PressButton(TPendingButton::pbDisconnect);
      if (f.CmdLineQuit && !f.CmdLineConnect) Exit();
      f.CmdLineDisconnect = false;
      // Give the router time to go offline; the offline report that arrives meanwhile
      // connects again through the offline rule.
      if (f.CmdLineConnect && delay_) delay_(kReconnectDelay);
    }
    if (f.CmdLineConnect && !target_.ButtonEnabled(TPendingButton::pbConnect)) {
      if (f.CmdLineQuit) Exit();
      f.CmdLineConnect = false;
    }
  } else {
    if (f.CmdLineConnect && target_.ButtonEnabled(TPendingButton::pbConnect)) {
      target_.PressButton(TPendingButton::pbConnect);
      if (f.CmdLineQuit) Exit();
      f.CmdLineConnect = false;
    }
    if (f.CmdLineDisconnect && !target_.ButtonEnabled(TPendingButton::pbDisconnect)) {
      if (f.CmdLineQuit) Exit();
      f.CmdLineDisconnect = false;
    }
  }
  if (quit_after_actions_) Exit();
  quit_after_actions_ = false;
  Clear();
}

// One close request is enough: a second would only repeat a refusal message.
void TPendingCommands::Exit() {
  if (exit_pressed_) return;
  exit_pressed_ = true;
  target_.PressExit();
}

// Each requested action runs when its button is enabled at this report; with "/Q" the
// program then ends (once, after the connect and disconnect rules had their turn). An
// action whose button is disabled is dropped and does not end the program.
void TPendingCommands::UserDefinedActions() {
  struct Action {
    bool TCommandLineOptions::*flag;
    TPendingButton button;
  };
  static constexpr Action kActions[] = {
      {&TCommandLineOptions::CmdLineUserDef1, TPendingButton::pbUserDef1},
      {&TCommandLineOptions::CmdLineUserDef2, TPendingButton::pbUserDef2},
      {&TCommandLineOptions::CmdLineUserDef3, TPendingButton::pbUserDef3},
  };
  bool ran = false;
  for (const Action& a : kActions) {
    if (!(flags_.*a.flag)) continue;
    flags_.*a.flag = false;
    if (target_.ButtonEnabled(a.button)) {
      target_.PressButton(a.button);
      ran = true;
    }
  }
  if (ran && flags_.CmdLineQuit) quit_after_actions_ = true;
}

}  // namespace lk
