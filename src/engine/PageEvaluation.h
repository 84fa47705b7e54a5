#pragma once
// Turns the text of a router status page into online state, public IP or a list of
// values, driven by the markers of the router model. Pure functions: the caller raises
// the reports and routes the trace lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TPollStage.h"
#include "types/TKeyList.h"
#include "types/TRouterEntry.h"

namespace lk {

struct TMarkerMatch {
  bool Found = false;
  std::string_view Rest;  // the text right after the selected occurrence (a view into it)
};

// Marker syntax: ["{startpos=" anchor "}"] ["{" n "}"] text. The search starts at the
// first occurrence of anchor and selects the n-th occurrence of text (default 1; 0 or
// less gives the text from the search start). Case is ignored.
TMarkerMatch FindMarker(std::string_view marker, std::string_view text);

// 1-based position where a value ends: the earliest of "<", ";" and "')" when all three
// occur, otherwise the first present of "<", ";", "')" in that order; 0 when none.
size_t FirstTerminator(std::string_view text);

// "&nbsp;", "&nbsp" and "#32;" become spaces (any case); then trimmed.
std::string CleanValue(std::string_view text);

// LF, CR and tab become \n, \r and \t; runs of spaces lose pairs (even runs vanish,
// odd runs become one space).
std::string EscapeForTrace(std::string_view text);

enum TEvalReport {
  erNone,     // nothing to raise (sign-off and unknown stages)
  erStatus1,  // OnStatus1 with Online and IP
  erStatus2,  // OnStatus2 with List
  erStatus3,
  erStatus4,
  erError,  // OnError with 0, 0
};

struct TEvaluation {
  TEvalReport Report = erNone;
  bool Online = false;
  std::string IP;
  TKeyList List;  // display name -> value, in key-list order
  // Trace lines in order. The last one is always kTraceSeparator, which belongs after
  // the report; all others come before it.
  std::vector<std::string> Trace;
};

inline constexpr std::string_view kTraceSeparator =
    "----------------------------------------------------------------------";

// Evaluates one fetched page. entry is the snapshot of the selected router model;
// activeText is the catalogue's rsActive, the value shown for a "checked" box.
TEvaluation EvaluatePage(TPollStage stage, std::string_view pageText, const TRouterEntry& entry,
                         std::string_view activeText);

}  // namespace lk
