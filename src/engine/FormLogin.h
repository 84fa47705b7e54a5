#pragma once
// Sending a router request text over a client: the HTML form login of a model and the
// plain "send as GET or form post" step it shares with the commands.
#include <string>

#include "engine/TRequestContext.h"
#include "platform/HttpClient.h"

namespace lk {

inline constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; LinkKeeper 2.00)";

// Posts the name=value pairs of data (values URL-decoded, then encoded again) as a
// form body to url; the client's content type becomes the body's.
HttpResult PostFormData(HttpClient& http, const std::string& url, const std::string& data,
                        std::string& received);

// Sends request (already substituted) as the login does: a page path as GET with the
// referer base + "/" + request, a "<POST>" text as a form post with referer
// base + "/" + path. The response body is discarded.
HttpResult SendLoginRequest(HttpClient& http, const TRequestContext& ctx,
                            const std::string& request, std::string& received);

struct TFormLoginResult {
  bool Ok = false;
  // The second attempt failed and nothing was received: the caller's page is not to be
  // trusted (the worker marks its stage as failed).
  bool Failed = false;
};

enum class TFormLoginKind {
  Command,  // the engine's login before a command: no provider step
  Worker,   // the polling worker's login: provider step, its own trace wording
};

// The HTML form login of ctx.Entry on http: one retry, then the "exception ignored"
// rule when the connection still delivered something or no status came back.
TFormLoginResult FormLogin(HttpClient& http, const TRequestContext& ctx, TFormLoginKind kind);

}  // namespace lk
