/*
 * Runs one router command and reports whether it succeeded. A traits table, indexed by the
 * command's enum value, gives the entry field that holds the request text, the trace texts, and
 * whether an absolute URL may be sent. RunRouterCommand reads that text and sets up a fresh client
 * with its own cookie store. It then does the form login or turns on basic auth, and SendRequest
 * sends the text in one of three shapes. The final response code is traced and compared with 200.
 */
#include "engine/RouterCommands.h"

#include "engine/FormLogin.h"
#include "engine/RequestText.h"

namespace lk {
namespace {

// Field is a pointer to member that selects which request string of TRouterEntry this command
// sends; only the user-defined commands have UserDefined set.
struct CommandTraits {
  std::string TRouterEntry::*Field;
  const char* Label;         // trace label
  const char* ResultPrefix;  // + code
  const char* ErrorPrefix;   // + message
  bool FullUrlAllowed;
  bool UserDefined;
};

// Traits indexes the table by the enum's numeric value, so every TRouterCommand enumerator needs a
// row at its own position.
const CommandTraits& Traits(TRouterCommand command) {
  // In the order of TRouterCommand.
  // clang-format off
  static const CommandTraits kTraits[] = {
      {&TRouterEntry::GoOnlineRequest, "GoOnline", "GoOnline ResultCode:",
       "GoOnline ResultCode:Exception: ", true, false},
      {&TRouterEntry::GoOfflineRequest, "GoOffline", "GoOffline ResultCode:",
       "GoOffline ResultCode: Exception: ", false, false},
      {&TRouterEntry::SignOffRequest, "SignOff", "SignOff ResultCode:",
       "SignOff ResultCode: Exception: ", false, false},
      {&TRouterEntry::UserDef1Request, "UserDefFunction 1 ", "UserDefFunction 1 ResultCode: ",
       "UserDefFunction 1 Exception: ", true, true},
      {&TRouterEntry::UserDef2Request, "UserDefFunction 2 ", "UserDefFunction 2 ResultCode: ",
       "UserDefFunction 2 Exception: ", true, true},
      {&TRouterEntry::UserDef3Request, "UserDefFunction 3 ", "UserDefFunction 3 ResultCode: ",
       "UserDefFunction 3 Exception: ", true, true},
  };
  // clang-format on
  return kTraits[static_cast<size_t>(command)];
}

// Sends the command's request text R (the steps after the login).
HttpResult SendRequest(TRouterCommand command, const CommandTraits& traits, HttpClient& http,
                       const TRequestContext& ctx, const std::string& request) {
  const std::string port = std::to_string(http.Port());
  const bool go_online = command == TRouterCommand::GoOnline;
  if (go_online) {
    ctx.TraceLine("GoOnline: " + ctx.Cred(request) + "\r\n Port: " + port);
  } else if (traits.UserDefined) {
    ctx.TraceLine(traits.Label + request + "\r\n Port: " + port);
  }

  const std::string suffix = PortSuffix(ctx.Entry.Port);
  std::string received;
  if (traits.FullUrlAllowed && request.find("http://") != std::string::npos) {
    return http.Get(ctx.Cred(request), received);
  }
  // The text goes through ctx.Prov before splitting. The referer lacks the port suffix while the
  // posted URL has it: with port 8080 and path p the post goes to base + ":8080/" + p, with port
  // 80 to base + "/" + p.
  if (request.find("<POST>") != std::string::npos) {
    const TPostRequest post = SplitPostRequest(ctx.Prov(request));
    if (go_online) {
      http.SetReferer(ctx.Cred(ctx.Base() + "/" + post.Path));
    } else if (traits.UserDefined) {
      http.SetReferer(ctx.Base() + "/" + post.Path);
    }
    return PostFormData(http, ctx.Cred(ctx.Base() + suffix + "/" + post.Path), post.Data, received);
  }
  // GoOffline and SignOff send no referer. An empty GoOnline or GoOffline text is not rejected and
  // fetches base + suffix + "/".
  if (go_online || traits.UserDefined) {
    http.SetReferer(ctx.Cred(ctx.Base() + "/" + ctx.Prov(request)));
  }
  return http.Get(ctx.Cred(ctx.Base() + suffix + "/" + ctx.Prov(request)), received);
}

}  // namespace

bool RunRouterCommand(TRouterCommand command, const TRequestContext& ctx,
                      const TCommandOptions& options) {
  const CommandTraits& traits = Traits(command);
  std::string request = ctx.Entry.*traits.Field;
  // An empty SignOff text counts as success without any request; empty user-defined texts fail
  // below.
  if (command == TRouterCommand::SignOff && request.empty()) return true;
  // Actions 2 and 3 work on the substituted text from here on; action 1 keeps the raw one.
  if (command == TRouterCommand::UserDef2 || command == TRouterCommand::UserDef3) {
    // The empty check below sees the substituted text for actions 2 and 3.
    request = ctx.Cred(request);
  }
  if (traits.UserDefined && request.empty()) return false;

  // Each command has its own client and cookie store, so cookies from its login stay with this one
  // request.
  HttpClient http(CookieStore::Create());
  // Announce is declared after http, so its destructor clears the owner's pointer before http is
  // destroyed, on every way out of this function.
  struct Announce {
    const TCommandOptions& options;
    explicit Announce(const TCommandOptions& o, HttpClient* client) : options(o) {
      if (options.OnClient) options.OnClient(client);
    }
    ~Announce() {
      if (options.OnClient) options.OnClient(nullptr);
    }
  } announce(options, &http);
  http.SetConnectTimeout(options.ConnectTimeout);
  http.SetStallLimit(options.StallLimit);
  http.SetUserAgent(kUserAgent);
  http.SetContentType("text/html");
  http.SetFollowRedirects(true);
  http.SetPort(ctx.Entry.Port);
  http.SetUserName(ctx.UserName);
  http.SetPassword(ctx.Password);

  // A BasicAuth of 0 means form login on this same client, so its cookies carry into the command.
  // Otherwise basic auth is enabled only when a user name or password is set.
  if (ctx.Entry.BasicAuth == 0) {
    FormLogin(http, ctx, TFormLoginKind::Command);
  } else {
    http.SetBasicAuth(!ctx.UserName.empty() || !ctx.Password.empty());
  }

  const HttpResult result = SendRequest(command, traits, http, ctx, request);
  const std::string port = std::to_string(http.Port());
  // A transport failure is traced with the error text. Otherwise redirects have been followed, so
  // the code checked is the final one, and only 200 counts as success.
  if (!result.ok) {
    ctx.TraceLine(traits.ErrorPrefix + result.error + "\r\n Port: " + port);
    return false;
  }
  const int code = http.ResponseCode();
  ctx.TraceLine(traits.ResultPrefix + std::to_string(code) + "\r\n Port: " + port);
  return code == 200;
}

}  // namespace lk
