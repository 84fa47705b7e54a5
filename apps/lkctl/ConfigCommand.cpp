#include "Commands.h"

namespace lkctl {

void RegisterConfigCommands(CLI::App& app) { (void)app; }

}  // namespace lkctl
