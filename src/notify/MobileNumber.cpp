/*
 * Normalises a typed mobile number to the "00"-prefixed international form and checks it.
 * Separators are dropped first. Fixed rewrite steps then add a country code taken from the German,
 * Austrian and Swiss prefix lists, or turn "+" into "00". A final branch on the country code
 * checks the length, a doubled zero and, for Germany, the network prefix. Number is set before the
 * checks, so callers get it even when there is an error.
 */
#include "notify/MobileNumber.h"

#include <algorithm>
#include <string_view>

namespace lk {
namespace {

// Splits at ';' and keeps empty pieces: "a;" gives "a" and "", and empty text gives one empty
// string.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool InList(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// First returns at most k characters; AfterFirst drops the leading character and returns an empty
// string unchanged.
std::string First(const std::string& n, size_t k) { return n.substr(0, std::min(k, n.size())); }
std::string AfterFirst(const std::string& n) { return n.empty() ? n : n.substr(1); }
bool StartsWith(const std::string& n, std::string_view p) { return n.rfind(p, 0) == 0; }

bool AllDigitsOfLength(const std::string& n, size_t len) {
  return n.size() == len &&
         std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Windows-1252 octal escapes: \374 is u-umlaut, \344 a-umlaut.
constexpr char kMissing[] = "Mobilfunknummer fehlt";
constexpr char kDigits1415[] =
    "Pr\374fen Sie die komplette Mobilfunknummer, diese darf nur Zahlen enthalten und muss "
    "14/15stellig sein. {1}";
constexpr char kDigits13[] =
    "Pr\374fen Sie die komplette Mobilfunknummer, diese darf nur Zahlen enthalten und muss "
    "13stellig sein. {1}";
constexpr char kZeroTooMany[] =
    "Pr\374fen Sie die komplette Mobilfunknummer, eine 0 ist zu viel. {2}";
constexpr char kUnknownPrefix[] =
    "Pr\374fen Sie die komplette Mobilfunknummer, die Vorwahl des Mobilfunkanbieters ist "
    "unbekannt.";
constexpr char kNoCountryCode[] =
    "Pr\374fen Sie die komplette Mobilfunknummer, diese enth\344lt keine Landesvorwahl.";
constexpr char kTooShort[] = "Pr\374fen Sie die komplette Mobilfunknummer, diese ist zu kurz.";

}  // namespace

const std::vector<std::string>& GermanMobilePrefixes() {
  static const std::vector<std::string> list = SplitList(
      "0151;0152;0157;0159;0160;0162;0163;0170;0171;0172;0173;0174;0175;0176;0177;0178;0179");
  return list;
}

const std::vector<std::string>& AustrianMobilePrefixes() {
  static const std::vector<std::string> list =
      SplitList("0650;0660;0663;0664;0676;0680;0681;0688;0699");
  return list;
}

const std::vector<std::string>& SwissMobilePrefixes() {
  static const std::vector<std::string> list = SplitList("076;078;079");
  return list;
}

TMobileNumberCheck ValidateMobileNumber(const std::string& input) {
  TMobileNumberCheck result;
  if (input.empty()) {
    result.Error = kMissing;
    return result;
  }
  std::string n;
  for (char c : input)
    if ((c >= '0' && c <= '9') || c == '+') n += c;

  const auto& de = GermanMobilePrefixes();
  const auto& at = AustrianMobilePrefixes();
  const auto& ch = SwissMobilePrefixes();

  // The rewrites run in order and each sees the result of the one before. "01711234567" matches
  // "0171" at the second step and becomes "00491711234567". "1711234567" already matches "0" +
  // "171" at the first step.
  if (!StartsWith(n, "00")) {
    if (InList(de, "0" + First(n, 3))) n = "0049" + n;
    if (InList(de, First(n, 4))) n = "0049" + AfterFirst(n);
    if (StartsWith(n, "+")) {
      std::string replaced;
      // Every '+' becomes "00", so "+43664..." turns into "0043664...".
      for (char c : n) replaced += (c == '+') ? std::string("00") : std::string(1, c);
      n = replaced;
    }
    if (First(n, 2) == "04") n = "0" + n;
    if (StartsWith(n, "1")) n = "0049" + n;
    if (First(n, 2) == "01") n = "0049" + AfterFirst(n);
  }
  if (!StartsWith(n, "00")) {
    if (InList(at, "0" + First(n, 3))) n = "0043" + n;
    if (InList(at, First(n, 4))) n = "0043" + AfterFirst(n);
    // Swiss prefixes have three characters: "0791234567" matches "079" and becomes
    // "0041791234567", which has 13 digits.
    if (InList(ch, "0" + First(n, 2))) n = "0041" + n;
    if (InList(ch, First(n, 3))) n = "0041" + AfterFirst(n);
  }
  result.Number = n;

  // German and Austrian numbers need 14 or 15 digits; "00491711234567" has 14 and passes the
  // prefix check with "0171".
  const bool digits1415 = AllDigitsOfLength(n, 14) || AllDigitsOfLength(n, 15);
  if (StartsWith(n, "0049")) {
    if (!digits1415)
      result.Error = kDigits1415;
    else if (StartsWith(n, "00490"))
      result.Error = kZeroTooMany;
    else if (!InList(de, "0" + n.substr(4, 3)))
      result.Error = kUnknownPrefix;
  } else if (StartsWith(n, "0043")) {
    if (!digits1415)
      result.Error = kDigits1415;
    else if (StartsWith(n, "00430"))
      result.Error = kZeroTooMany;
  } else if (StartsWith(n, "0041")) {
    if (!AllDigitsOfLength(n, 13))
      result.Error = kDigits13;
    else if (StartsWith(n, "00410"))
      result.Error = kZeroTooMany;
  } else if (!StartsWith(n, "00")) {
    result.Error = kNoCountryCode;
  } else if (n.size() < 7) {
    result.Error = kTooShort;
  }
  return result;
}

}  // namespace lk
