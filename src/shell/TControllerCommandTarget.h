#pragma once
// The command line's pending commands press the main window's buttons through the
// controller, exactly as a click would (in client mode they go to the serving PC).
#include "shell/TPendingCommands.h"

namespace lk {

class TMainController;

class TControllerCommandTarget final : public IPendingCommandTarget {
 public:
  explicit TControllerCommandTarget(TMainController& controller) : controller_(controller) {}

  bool ButtonEnabled(TPendingButton button) const override;
  void PressButton(TPendingButton button) override;
  void PressExit() override;

 private:
  TMainController& controller_;
};

}  // namespace lk
