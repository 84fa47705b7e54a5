#pragma once
#include <string>

namespace lk {

// The local computer's name as the system reports it: the host name's first label, at
// most 15 characters (the length of the names the program was made for).
std::string LocalComputerName();

// The same rule applied to a given host name.
std::string ShortComputerName(const std::string& host_name);

}  // namespace lk
