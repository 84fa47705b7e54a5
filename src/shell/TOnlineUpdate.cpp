/*
 * Runs the injected updater with the current language and proxy settings, wrapped in a scope
 * object that calls OnBusy(true) before and OnBusy(false) after, so the busy state ends even when
 * the runner throws. Only after a run that happened is LastUpdate recomputed from the result and
 * the date, and the configuration saved before any restart warning.
 */
#include "shell/TOnlineUpdate.h"

#include "i18n/MessageCatalogue.h"
#include "i18n/MessageFormat.h"
#include "i18n/MsgBox.h"
#include "shell/DayNumber.h"
#include "shell/TMainController.h"

namespace lk {
namespace {

constexpr const char* kProductName = "LinkKeeper";

class BusyScope {
 public:
  explicit BusyScope(const std::function<void(bool)>& on_busy) : on_busy_(on_busy) {
    if (on_busy_) on_busy_(true);
  }
  ~BusyScope() {
    if (on_busy_) on_busy_(false);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  // Holds a reference to the caller's function, so the busy hook must outlive the scope; here it
  // is the member OnBusy.
  const std::function<void(bool)>& on_busy_;
};

}  // namespace

void TOnlineUpdate::Run() {
  if (!runner_) return;
  TUpdateRunResult result;
  {
    // Over before the restart message, so that one is not shown with a busy cursor.
    BusyScope busy(OnBusy);
    result = runner_(controller_.Localization().CurrentLanguage(), controller_.Config().Proxy);
  }
  if (!result.Ran) return;
  controller_.Config().LastUpdate = result.NewLastUpdate(Now ? Now() : NowAsDayNumber());
  controller_.SaveConfig();
  if (result.RestartAsked()) {
    MsgBox(FormatMessageText(Messages().rsOnlineUpdateRestart, {kProductName}), "",
           TMsgKind::mkWarning, mbOK);
  }
}

}  // namespace lk
