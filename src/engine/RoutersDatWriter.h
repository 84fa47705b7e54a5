#pragma once
// Writer of Routers.dat images, the inverse of ReadRoutersDat for entries the reader
// would read back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "types/TRouterEntry.h"

namespace lk {

// Names of the fields that hold data a file of this version cannot store (version
// 258 has no sign-off request and no Status3/4 page or keys). Empty when all fit.
std::vector<std::string> FieldsBeyondVersion(const TRouterEntry& entry, uint32_t version);

// Writes the version and one record per entry. Fails (false, reason in error) when a
// string is longer than 65535 bytes or a field does not fit the version; version must
// be 258 or 259 (the record layout of older versions is that of 258).
bool WriteRoutersDat(const std::vector<TRouterEntry>& entries, uint32_t version, std::string& out,
                     std::string& error);

}  // namespace lk
