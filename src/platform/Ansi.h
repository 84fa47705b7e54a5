#pragma once
// The core keeps text as Windows-1252 bytes in std::string; these convert at the edges
// (file names, OS texts, Qt), where UTF-8 is spoken.
#include <filesystem>
#include <string>
#include <string_view>

namespace lk::ansi {

// Windows-1252 -> UTF-8. Every byte maps to one code point (the five holes of the
// code page map to the C1 controls of the same number), so this never fails.
std::string ToUtf8(std::string_view cp1252);

// UTF-8 -> Windows-1252. Characters the code page cannot hold and malformed
// sequences become '?'.
std::string FromUtf8(std::string_view utf8);

// One character's Windows-1252 byte, or -1 when the code page has none for it.
int CodePointToCp1252(char32_t cp);

// Windows-1252 case folding (letters of the code page, umlauts included).
char UpperChar(char c);
char LowerChar(char c);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Case-insensitive equality and comparison of Windows-1252 texts.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);

// File names: the core's text to a path of the file system and back.
std::filesystem::path ToPath(std::string_view cp1252);
std::string FromPath(const std::filesystem::path& path);

}  // namespace lk::ansi
