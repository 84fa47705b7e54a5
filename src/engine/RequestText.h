#pragma once
// The small language of router request texts: credential and provider placeholders,
// MD5 macros, "<POST>" forms with their URL-encoded values, the port suffix.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TIdPostFormDataStream.h"

namespace lk {

class IProviderLoginPrompt;

// ":80" for port < 1, "" for 80, ":" + port otherwise.
std::string PortSuffix(int32_t port);

// "%USERNAME%" then "%PASSWORD%" (any case, every occurrence), then the MD5 macros, so a
// macro can hash the password. Every digest made is appended to *digests when given
// (they are secrets and must be masked in traces).
std::string SubstituteCredentials(std::string_view text, std::string_view userName,
                                  std::string_view password,
                                  std::vector<std::string>* digests = nullptr);

// "MD5Password(x)" and "MD5PasswordU(x)" become the upper-case hex MD5 of x,
// "MD5PasswordL(x)" the lower-case one; the three forms are expanded in that order. A
// macro without ")" hashes the empty text and keeps what follows its name.
std::string ExpandMD5Macros(std::string_view text, std::vector<std::string>* digests = nullptr);

// Fills "%_USERNAME_%" and "%_PASSWORD_%". When the text holds one of them and the
// provider login is incomplete, prompt asks for it (a null prompt counts as cancelled);
// a confirmed answer is kept in providerUser/providerPassword, and saveLogin runs when
// the user asked to remember it. The text is changed only when both are non-empty.
std::string SubstituteProvider(std::string_view text, std::string& providerUser,
                               std::string& providerPassword, IProviderLoginPrompt* prompt,
                               const std::function<void()>& saveLogin);

struct TPostRequest {
  std::string Path;  // without its leading "/"
  std::string Data;  // name=value pairs joined by "&"
};

// Splits "<POST>" path "?" data. Without "?" the path is empty and all is data.
TPostRequest SplitPostRequest(std::string_view text);

// Adds the name=value pieces of data (values URL-decoded) to body and assigns http.
void FillFormData(std::string_view data, TIdPostFormDataStream& body,
                  TIdPostFormDataStream::HttpSink http);

// Space -> "+"; letters, digits and the printable ASCII characters stay, except
// & + / : ; < = > ? and backslash, which like all other bytes become "%XX".
std::string URLEncodeValue(std::string_view text);

// "+" -> space, then "%XX" -> that byte; "%00" and malformed sequences are dropped
// together with the (up to) two characters after the "%".
std::string URLDecodeValue(std::string_view text);

}  // namespace lk
