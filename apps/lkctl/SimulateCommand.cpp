#include "Commands.h"

namespace lkctl {

void RegisterSimulateCommand(CLI::App& app) { (void)app; }

}  // namespace lkctl
