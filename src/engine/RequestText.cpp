/*
 * Builds and encodes the request texts a router model sends. It fills credential placeholders,
 * replaces MD5 macros with hex digests and fills provider placeholders from stored values or a
 * prompt. It also splits a "<POST>" text into path and form data and URL-encodes and decodes form
 * values. SubstituteCredentials replaces the plain placeholders before expanding macros, so a
 * password placed inside a macro argument gets hashed.
 */
#include "engine/RequestText.h"

#include <nettle/md5.h>

#include <algorithm>

#include "engine/IProviderLoginPrompt.h"
#include "engine/TextUtils.h"

namespace lk {

namespace {

constexpr std::string_view kProviderUser = "%_USERNAME_%";
constexpr std::string_view kProviderPassword = "%_PASSWORD_%";

std::string MD5Hex(std::string_view text, bool upper) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * MD5_DIGEST_SIZE);
  for (uint8_t b : digest) {
    // Each digest byte becomes two hex digits, high nibble first, so a digest of 16 bytes gives 32
    // characters.
    hex += digits[b >> 4];
    hex += digits[b & 0x0F];
  }
  return hex;
}

// One macro pass. A digest is hex digits only, so it can never complete a macro name
// with its neighbours: continuing the search behind it finds exactly what a search from
// the start of the new text would.
std::string ExpandMacro(std::string_view text, std::string_view name, bool upper,
                        std::vector<std::string>* digests) {
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t hit = text.find(name, from);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(from, hit - from));
    const size_t argStart = hit + name.size();
    // The argument runs to the first ')' after the name, so an argument that contains ')' is cut
    // there.
    const size_t close = text.find(')', argStart);
    std::string_view argument;
    if (close == std::string_view::npos) {
      from = argStart;  // no ")": empty argument, the rest stays
    } else {
      argument = text.substr(argStart, close - argStart);
      from = close + 1;
    }
    std::string digest = MD5Hex(argument, upper);
    out.append(digest);
    // digests collects each digest in the order the macros were expanded.
    if (digests) digests->push_back(std::move(digest));
  }
  out.append(text.substr(from));
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool KeepsUnencoded(unsigned char c) {
  // Only printable ASCII other than space may pass unchanged, and the listed separators are
  // encoded as well.
  if (c < 33 || c > 126) return false;
  switch (c) {
    case '&':
    case '+':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '\\':
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string PortSuffix(int32_t port) {
  // Ports below 1 are written as ":80", port 80 gives no suffix, and e.g. 8080 gives ":8080".
  if (port < 1) return ":80";
  if (port == 80) return std::string();
  return ":" + std::to_string(port);
}

std::string SubstituteCredentials(std::string_view text, std::string_view userName,
                                  std::string_view password, std::vector<std::string>* digests) {
  const auto flags = rfReplaceAll | rfIgnoreCase;
  // Placeholders match in any case, while the macro names below are searched case-sensitively.
  std::string out = ReplaceText(text, "%USERNAME%", userName, flags);
  out = ReplaceText(out, "%PASSWORD%", password, flags);
  return ExpandMD5Macros(out, digests);
}

std::string ExpandMD5Macros(std::string_view text, std::vector<std::string>* digests) {
  // The names do not overlap: "MD5Password(" needs '(' right after the d, so it never matches the
  // U or L forms. The plain and U forms give uppercase hex, the L form lowercase.
  std::string out = ExpandMacro(text, "MD5Password(", true, digests);
  out = ExpandMacro(out, "MD5PasswordU(", true, digests);
  return ExpandMacro(out, "MD5PasswordL(", false, digests);
}

std::string SubstituteProvider(std::string_view text, std::string& providerUser,
                               std::string& providerPassword, IProviderLoginPrompt* prompt,
                               const std::function<void()>& saveLogin) {
  // Text without either placeholder is returned unchanged and never triggers the prompt.
  if (text.find(kProviderUser) == std::string_view::npos &&
      text.find(kProviderPassword) == std::string_view::npos) {
    return std::string(text);
  }
  // The prompt runs only when a value is missing; it edits copies, so a cancelled prompt leaves
  // the stored values untouched.
  if ((providerUser.empty() || providerPassword.empty()) && prompt) {
    std::string user = providerUser;
    std::string password = providerPassword;
    bool remember = true;
    if (prompt->Ask(user, password, remember)) {
      providerUser = user;
      providerPassword = password;
      // saveLogin runs only when the user confirmed with remember ticked.
      if (remember && saveLogin) saveLogin();
    }
  }
  // If either value is still empty, both placeholders stay in the text unreplaced.
  if (providerUser.empty() || providerPassword.empty()) return std::string(text);
  const auto flags = rfReplaceAll | rfIgnoreCase;
  std::string out = ReplaceText(text, kProviderUser, providerUser, flags);
  return ReplaceText(out, kProviderPassword, providerPassword, flags);
}

TPostRequest SplitPostRequest(std::string_view text) {
  // Everything up to the first '>' is dropped, e.g. "<POST>/login.cgi?u=a&p=b" gives Path
  // "login.cgi" and Data "u=a&p=b". Without a '?', the whole request becomes Data and Path stays
  // empty.
  const size_t gt = text.find('>');
  std::string_view request = gt == std::string_view::npos ? text : text.substr(gt + 1);
  TPostRequest result;
  const size_t question = request.find('?');
  if (question == std::string_view::npos) {
    result.Data = std::string(request);
    return result;
  }
  std::string_view path = request.substr(0, question);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  result.Path = std::string(path);
  result.Data = std::string(request.substr(question + 1));
  return result;
}

void FillFormData(std::string_view data, TIdPostFormDataStream& body,
                  TIdPostFormDataStream::HttpSink http) {
  for (const std::string& piece : SplitString(data, "&")) {
    const size_t eq = piece.find('=');
    if (eq == std::string::npos) {
      // A piece without '=' becomes a field with an empty name.
      body.AddField("", piece, true);
    } else {
      body.AddField(std::string_view(piece).substr(0, eq), std::string_view(piece).substr(eq + 1),
                    true);
    }
  }
  body.SetHttp(std::move(http));
}

std::string URLEncodeValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // E.g. "a b&c" gives "a+b%26c"; escapes use uppercase hex.
    if (c == ' ') {
      out += '+';
    } else if (KeepsUnencoded(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string URLDecodeValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else {
      // Up to two characters form the number; both must be hex digits.
      const size_t count = std::min<size_t>(2, text.size() - i - 1);
      int value = count > 0 ? 0 : -1;
      for (size_t k = 1; k <= count; ++k) {
        // A '+' inside an escape becomes a space, which is not a hex digit, so the escape is
        // invalid.
        const char d = text[i + k] == '+' ? ' ' : text[i + k];
        const int digit = HexDigit(d);
        if (digit < 0) {
          value = -1;
          break;
        }
        value = value * 16 + digit;
      }
      // Invalid escapes and %00 produce nothing, but their characters are still skipped; "%4" at
      // the end gives byte 4, and "%zz" drops all three characters.
      if (value >= 1 && value <= 255) out += static_cast<char>(value);
      i += count;
    }
  }
  return out;
}

}  // namespace lk
