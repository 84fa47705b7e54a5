#pragma once
// The configuration dialog as the main-window controller sees it: filled from the
// configuration, run modally, and on OK handing back the values as the user left them.
// Applying them (in a fixed order, with the switch-offs for incomplete data) is the
// controller's job, not the dialog's.
#include "types/TLinkKeeperCfg.h"

namespace lk {

struct TCfgDialogResult {
  TLinkKeeperCfg Cfg;          // every field as typed; RefreshInterval is not used
  double RefreshSeconds = 30;  // the interval field, in seconds
  bool AutoStart = false;      // the start-with-the-desktop box
};

class ICfgDialog {
 public:
  virtual ~ICfgDialog() = default;
  // Runs the dialog; false on Cancel (result untouched).
  virtual bool Execute(const TLinkKeeperCfg& current, bool auto_start,
                       TCfgDialogResult& result) = 0;
};

}  // namespace lk
