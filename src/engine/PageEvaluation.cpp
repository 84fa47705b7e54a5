/*
 * Evaluates a fetched router page against the model's markers. EvaluatePage strips spaces and tabs
 * from the page, then dispatches by stage. Status1Rule checks an offline marker and otherwise cuts
 * the IP between the start and end markers. ListRule finds each key's marker and cuts its value at
 * the first terminator. Both rely on FindMarker, with its optional start anchor and occurrence
 * count, and on 1-based positions from PosText, where 0 means not found.
 */
#include "engine/PageEvaluation.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/TextUtils.h"

namespace lk {

namespace {

constexpr size_t npos = std::string_view::npos;

// The text behind the first c, or all of it when c is absent (as the marker language
// has always read it).
std::string_view After(std::string_view s, char c) {
  const size_t at = s.find(c);
  // E.g. After("{3}abc", '}') gives "abc"; without a '}' the whole text comes back.
  return at == npos ? s : s.substr(at + 1);
}

// Copy from a 1-based position; positions below 1 count as 1.
std::string_view CopyFrom(std::string_view s, int64_t position) {
  // E.g. CopyFrom("abcdef", 3) gives "cdef"; 0 or below gives all of it, a position beyond the end
  // gives empty.
  const size_t start = position < 1 ? 0 : static_cast<size_t>(position - 1);
  return start >= s.size() ? std::string_view() : s.substr(start);
}

// Decimal count of "{n}"; 1 when it is not a valid 32-bit number.
int64_t ParseCount(std::string_view c) {
  // One leading plus is allowed and a second is not, since from_chars itself rejects a plus. "+5"
  // gives 5; "++5", "5x", empty or anything above 2147483647 give 1. Negative values pass through,
  // e.g. "-2".
  if (!c.empty() && c.front() == '+') c.remove_prefix(1);
  if (c.empty() || c.front() == '+') return 1;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), value);
  if (ec != std::errc() || end != c.data() + c.size()) return 1;
  return value;
}

// The value behind a found marker: up to its terminator, trimmed.
std::string_view CutAtTerminator(std::string_view rest) {
  const size_t end = FirstTerminator(rest);
  return TrimText(end > 0 ? rest.substr(0, end - 1) : rest);
}

void Status1Rule(std::string_view page, const TRouterEntry& entry, TEvaluation& out) {
  out.Trace.emplace_back("GetStatus1");
  std::string ip;
  bool offline = false;
  if (!entry.OfflineMarker.empty()) {
    out.Trace.push_back("GetStatus1 Offline? " + entry.OfflineMarker);
    // When the offline marker is found, the IP search is skipped and the IP stays empty.
    offline = FindMarker(entry.OfflineMarker, page).Found;
    out.Trace.emplace_back(offline ? "GetStatus1 Offline" : "GetStatus1 Online");
  }
  if (!offline) {
    const TMarkerMatch start = FindMarker(entry.IPStartMarker, page);
    if (start.Found) {
      out.Trace.emplace_back("GetStatus1 IP Start found");
      const std::string_view rest = start.Rest;
      // An end marker that is not found falls back to the first terminator; if neither is found,
      // ip stays empty.
      size_t end = PosText(entry.IPEndMarker, rest);
      if (end == 0) end = FirstTerminator(rest);
      if (end > 0) ip = std::string(TrimText(rest.substr(0, end - 1)));
      ip = CleanValue(ip);
      out.Trace.push_back("GetStatus1 IP: " + ip);
    }
  }
  out.Trace.push_back(std::string("Status1 Message ") + (offline ? "1" : "0") + ip);
  out.Report = erStatus1;
  out.Online = !offline;
  out.IP = std::move(ip);
}

void ListRule(std::string_view page, const TKeyList& keys, const std::string& label,
              std::string_view stageName, std::string_view activeText, TEvaluation& out) {
  out.Trace.push_back(label);
  TKeyList result;
  for (const auto& [name, marker] : keys.Pairs()) {
    out.Trace.push_back(label + " Key: " + name + " Value: " + marker);
    std::string value = marker;
    // An empty marker keeps the empty value, and a marker that is not found also gives an empty
    // value.
    if (!value.empty()) {
      const TMarkerMatch match = FindMarker(value, page);
      value = match.Found ? std::string(CutAtTerminator(match.Rest)) : std::string();
    }
    // Everything from the first double quote on is dropped.
    const size_t quote = value.find('"');
    if (quote != std::string::npos) value.resize(quote);
    // Any value that contains "checked" is replaced by activeText as a whole.
    if (PosText("checked", value) > 0) value = std::string(activeText);
    value = CleanValue(value);
    out.Trace.push_back(label + " Value: " + value);
    result.SetValue(name, value);
  }
  std::string text;
  for (const auto& [name, value] : result.Pairs()) {
    text += name;
    text += '=';
    text += value;
    text += "\r\n";
  }
  out.Trace.push_back(std::string(stageName) + " Message: " + text);
  out.List = std::move(result);
}

}  // namespace

TMarkerMatch FindMarker(std::string_view marker, std::string_view text) {
  std::string_view m = marker;
  std::string_view t = text;
  int64_t count = 1;

  // The anchor is the text between '=' and the first '}'. The search area starts at the anchor's
  // first occurrence, so it includes the anchor itself. E.g. "{startpos=WAN}{2}IP:" gives anchor
  // "WAN", count 2 and text "IP:".
  if (m.find("{startpos=") != npos) {
    const size_t close = m.find('}');
    const std::string_view anchor =
        After(close == npos ? std::string_view() : m.substr(0, close), '=');
    m = After(m, '}');
    t = CopyFrom(t, static_cast<int64_t>(PosText(anchor, t)));  // not found: all of t
  }

  // The count group is read from the first character up to '}', so "{2}Value" selects the second
  // occurrence of "Value".
  if (m.find('{') != npos) {
    const size_t close = m.find('}');
    const std::string_view c =
        (close == npos || close == 0) ? std::string_view() : m.substr(1, close - 1);
    m = After(m, '}');
    count = ParseCount(c);
  }

  // Only a missing first occurrence makes the match fail; later rounds never turn Found false.
  size_t p = PosText(m, t);
  if (p == 0) return {};

  for (int64_t i = 0; i < count; ++i) {
    if (i > 0) p = PosText(m, t);  // the first round reuses the check above
    if (p == 0) {
      // Not in t, so in no suffix of t either: each remaining round only drops
      // length - 1 characters. Done in one step, so a huge count cannot hang.
      const size_t drop = m.size() - 1;
      // A one-character marker drops nothing per round, so t is left as it is.
      if (drop == 0) break;
      const uint64_t rounds = static_cast<uint64_t>(count - i);
      // The total is capped at t's length, which also keeps rounds * drop from overflowing; e.g. a
      // 4-character marker, 3 rounds left and 20 characters of t drop 9.
      const uint64_t total = rounds > t.size() / drop ? t.size() : rounds * drop;
      t.remove_prefix(static_cast<size_t>(total));
      break;
    }
    // p + m.size() is the 1-based position right behind the occurrence; a count of 0 or less never
    // enters the loop and keeps t from the search start.
    t = CopyFrom(t, static_cast<int64_t>(p + m.size()));
  }
  return {true, t};
}

size_t FirstTerminator(std::string_view text) {
  const size_t a = PosText("<", text);
  const size_t b = PosText(";", text);
  const size_t c = PosText("')", text);
  // With all three present the earliest wins; otherwise the preference order is fixed, so "a;b<c"
  // gives 4 for '<', not 2 for ';'.
  if (a > 0 && b > 0 && c > 0) return std::min(a, std::min(b, c));
  if (a > 0) return a;
  if (b > 0) return b;
  return c;
}

std::string CleanValue(std::string_view text) {
  const auto flags = rfReplaceAll | rfIgnoreCase;
  // "&nbsp;" is replaced before "&nbsp" so that its semicolon is not left behind as a stray
  // character.
  std::string out = ReplaceText(text, "&nbsp;", " ", flags);
  out = ReplaceText(out, "&nbsp", " ", flags);
  out = ReplaceText(out, "#32;", " ", flags);
  return std::string(TrimText(out));
}

std::string EscapeForTrace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t spaces = 0;
  for (char c : text) {
    if (c == ' ') {
      ++spaces;
      continue;
    }
    if (spaces % 2 == 1) out += ' ';
    spaces = 0;
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  // A trailing run of spaces is flushed by the same odd/even rule after the loop.
  if (spaces % 2 == 1) out += ' ';
  return out;
}

TEvaluation EvaluatePage(TPollStage stage, std::string_view pageText, const TRouterEntry& entry,
                         std::string_view activeText) {
  TEvaluation out;
  // Markers are written without white space; the page loses all of it.
  std::string page(pageText.size(), '\0');
  size_t kept = 0;
  // Compaction in place: each character is written to page[kept], but kept advances only past
  // non-blank ones, so the next character overwrites a blank; e.g. "a b" becomes "ab".
  for (char c : pageText) {
    page[kept] = c;
    kept += (c != ' ' && c != '\t') ? 1 : 0;
  }
  page.resize(kept);

  switch (stage) {
    case psStatus1:
      Status1Rule(page, entry, out);
      break;
    case psStatus2:
      // ListRule does not set the report, so each case sets it afterwards.
      ListRule(page, entry.Status2Keys, "GetStatus2", "Status2", activeText, out);
      out.Report = erStatus2;
      break;
    case psStatus3:
      ListRule(page, entry.Status3Keys, "GetStatus3", "Status3", activeText, out);
      out.Report = erStatus3;
      break;
    case psStatus4:
      ListRule(page, entry.Status4Keys, "GetStatus4", "Status4", activeText, out);
      out.Report = erStatus4;
      break;
    case psError:
      out.Report = erError;
      break;
    // Other stages give erNone with only the separator in the trace.
    default:
      break;
  }
  out.Trace.emplace_back(kTraceSeparator);
  return out;
}

}  // namespace lk
