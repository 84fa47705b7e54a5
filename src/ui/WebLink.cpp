#include "ui/WebLink.h"

#include "platform/Ansi.h"
#include "platform/IProgramLauncher.h"

namespace lk {

bool IsWebAddress(const std::string& url) {
  const std::string lower = ansi::LowerCase(url);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool OpenWebLink(IProgramLauncher* launcher, const std::string& url) {
  return launcher && IsWebAddress(url) && launcher->Open(url);
}

}  // namespace lk
