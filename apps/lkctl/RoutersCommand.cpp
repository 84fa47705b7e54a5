#include "Commands.h"

namespace lkctl {

void RegisterRoutersCommands(CLI::App& app) { (void)app; }

}  // namespace lkctl
