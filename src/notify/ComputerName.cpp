/*
 * Shortens a host name to the text before its first dot, cut to 15 characters; "pc1.lan" gives
 * "pc1".
 */
#include "notify/ComputerName.h"

#include <limits.h>
#include <unistd.h>

#include <array>

namespace lk {

std::string ShortComputerName(const std::string& host_name) {
  std::string name = host_name.substr(0, host_name.find('.'));
  if (name.size() > 15) name.resize(15);
  return name;
}

std::string LocalComputerName() {
  std::array<char, HOST_NAME_MAX + 1> buffer{};
  // Passing one byte less than the buffer keeps a final zero, even when the name is cut.
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  return ShortComputerName(std::string(buffer.data()));
}

}  // namespace lk
