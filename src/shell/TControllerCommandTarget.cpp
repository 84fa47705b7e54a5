/*
 * Maps each pending-command button onto the matching controller command. It forwards enable
 * queries, presses and the exit request to the controller, so command-line requests take the same
 * path as clicks.
 */
#include "shell/TControllerCommandTarget.h"

#include "shell/TMainController.h"

namespace lk {
namespace {

TMainCommand CommandOf(TPendingButton button) {
  switch (button) {
    case TPendingButton::pbConnect:
      return TMainCommand::Connect;
    case TPendingButton::pbDisconnect:
      return TMainCommand::Disconnect;
    case TPendingButton::pbUserDef1:
      return TMainCommand::UserDef1;
    case TPendingButton::pbUserDef2:
      return TMainCommand::UserDef2;
    case TPendingButton::pbUserDef3:
      return TMainCommand::UserDef3;
  }
  // A value outside the five named buttons falls back to Connect.
  return TMainCommand::Connect;
}

}  // namespace

bool TControllerCommandTarget::ButtonEnabled(TPendingButton button) const {
  return controller_.CommandEnabled(CommandOf(button));
}

void TControllerCommandTarget::PressButton(TPendingButton button) {
  controller_.RunCommand(CommandOf(button));
}

void TControllerCommandTarget::PressExit() { controller_.ExitBtnClick(); }

}  // namespace lk
