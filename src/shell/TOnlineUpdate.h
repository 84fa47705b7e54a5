#pragma once
// The online update as the main window runs it: the external updater with the current
// language and the proxy settings while the window is busy; afterwards the date of the
// check is stored and, when the updater asks for it, the user is told to restart.
#include <functional>
#include <string>

#include "desktop/TUpdateRunResult.h"
#include "types/TLinkKeeperCfg.h"

namespace lk {

class TMainController;

class TOnlineUpdate {
 public:
  // Runs the updater to its end and reports what it did.
  using TRunner =
      std::function<TUpdateRunResult(const std::string& language, const TProxySettings& proxy)>;

  TOnlineUpdate(TMainController& controller, TRunner runner)
      : controller_(controller), runner_(std::move(runner)) {}

  // true before the updater runs (window disabled, busy cursor), false once it is over,
  // also when the run ends with an exception.
  std::function<void(bool busy)> OnBusy;
  // The current date as a day number (tests fix it); default: now.
  std::function<double()> Now;

  // A run that did not happen leaves LastUpdate alone, so the question comes again.
  void Run();

 private:
  TMainController& controller_;
  TRunner runner_;
};

}  // namespace lk
