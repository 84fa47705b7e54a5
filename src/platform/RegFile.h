#pragma once
// The REGEDIT4 text form of the settings key tree: pure functions over a buffer.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Velmora Software\LinkKeeper\Settings]
//   "Name"="text"                 string value: text plus one zero byte
//   "Flag"=hex(1):31,00,00        string value whose bytes are not that
//   "Secret"=hex:0a,1b,\          binary value, continued on the next line
//     2c
//   @="default value"
//
// Text is Windows-1252 bytes as they are; in quoted names and texts a backslash and a
// double quote are escaped with a backslash.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/RegTree.h"

namespace lk::regfile {

// Largest settings file read or written; a larger one counts as malformed.
constexpr size_t kMaxFileBytes = 16u * 1024 * 1024;

// Parses text into tree (which should be empty). Accepts what Format writes and what a
// plain REGEDIT4 export looks like: blank lines, ';' comments, CR LF / LF / CR line ends,
// "@" for the default value, hex:, hex(N): and dword: data. Key deletions ("[-KEY]") and
// value deletions ("Name"=-) are ignored. An empty text is an empty tree. False, with
// the reason in *error, when the text is malformed.
bool Parse(std::string_view text, RegTree& tree, std::string* error);

// The file text of tree, CR LF line ends. A key is written when it has values or no
// sub-keys; keys that only lead to others are implied by them.
std::string Format(const RegTree& tree);

// True when a string value's bytes can stand as a quoted text: the text plus exactly
// one zero byte, without line breaks.
bool IsPlainText(std::string_view data);

}  // namespace lk::regfile
