#pragma once
// Line handling shared by the readers of text files.
#include <string>
#include <string_view>
#include <vector>

namespace lk {

// Splits text at CR LF, LF or CR. A final line break does not add an empty line.
std::vector<std::string> SplitTextLines(std::string_view text);

// Reads a whole file (path in Windows-1252) of at most max_bytes; false when it cannot
// be read or is larger.
bool ReadFileBounded(const std::string& path, size_t max_bytes, std::string& out);

}  // namespace lk
