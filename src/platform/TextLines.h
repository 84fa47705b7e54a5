#pragma once
// Line handling shared by the readers of text files.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

// Splits text at CR LF, LF or CR. A final line break does not add an empty line.
std::vector<std::string> SplitTextLines(std::string_view text);

// Reads a whole file of at most max_bytes; false when it cannot be read, is a folder or
// is larger, with the reason in *error when given. out is left alone on failure.
bool ReadFileBounded(const std::filesystem::path& file, size_t max_bytes, std::string& out,
                     std::string* error = nullptr);
// The same for a path in Windows-1252 text.
bool ReadFileBounded(const std::string& path, size_t max_bytes, std::string& out);

}  // namespace lk
