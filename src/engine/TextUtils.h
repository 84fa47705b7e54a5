#pragma once
// Text helpers shared by the request texts, the evaluation and the commands. Text is
// Windows-1252 bytes; positions are 1-based and 0 means "not found".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

// Position of the first occurrence of pattern in text, ignoring letter case (A-Z and
// the letters of Windows-1252). An empty pattern is never found.
size_t PosText(std::string_view pattern, std::string_view text);

enum TReplaceFlags : unsigned {
  rfNone = 0,
  rfReplaceAll = 1,
  rfIgnoreCase = 2,
};
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
  return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Replaces oldPattern by newText scanning from the left; replaced text is never searched
// again. Without rfReplaceAll only the first occurrence goes. An empty oldPattern
// changes nothing.
std::string ReplaceText(std::string_view text, std::string_view oldPattern,
                        std::string_view newText, TReplaceFlags flags);

// Deletes every CR and every LF.
std::string RemoveLineBreaks(std::string_view text);

// The pieces between separators, empty ones included; the piece after the last
// separator only when it is non-empty. An empty text gives no pieces.
std::vector<std::string> SplitString(std::string_view text, std::string_view separator);

// Drops the bytes 0..32 from both ends.
std::string_view TrimText(std::string_view text);

}  // namespace lk
