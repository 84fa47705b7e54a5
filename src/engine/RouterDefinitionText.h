#pragma once
// Router models as text: the INI-style source format that `lkctl routers build`
// compiles into Routers.dat and `lkctl routers dump` prints (docs/router-definitions.md).
// The text is Windows-1252. The parser accepts only what the Routers.dat reader would
// read back unchanged, so text -> file -> text is lossless.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "types/TRouterEntry.h"

namespace lk {

struct TRouterDefinition {
  TRouterEntry Entry;
  int Line = 0;                           // line of its [Router] header
  std::map<std::string, int> FieldLines;  // field or key-list name -> line where it was set
};

struct TRouterTextError {
  int Line = 0;  // 1-based; 0 when the text as a whole is at fault
  std::string Message;
};

// Parses every model of text in order. Stops at the first fault: false, with error.
bool ParseRouterDefinitions(std::string_view text, std::vector<TRouterDefinition>& out,
                            TRouterTextError& error);

// Prints entries in the text format; header lines (may be empty) become leading
// comments.
std::string PrintRouterDefinitions(const std::vector<TRouterEntry>& entries,
                                   const std::vector<std::string>& header);

// Value escapes: \\ \r \n \t \s (blank) \= \xHH. Blanks only at the ends are escaped;
// key_name also escapes '=' and a leading ';', '#' or '['.
std::string EscapeDefinitionValue(std::string_view value, bool key_name = false);
// False (reason in error) on an unknown or incomplete escape.
bool UnescapeDefinitionValue(std::string_view raw, std::string& out, std::string& error);

}  // namespace lk
