/*
 * Sets up the router engine for lkctl commands from the stored configuration, with command-line
 * options overriding single values for one run. MakeEngine loads the settings, then the message
 * catalogue in the configured language, then creates the engine and applies the router model,
 * address, login and interval. The returned EngineRun owns the dispatcher and the prompt that the
 * engine points to, so both live exactly as long as the engine. The provider login is asked for on
 * the terminal, and a hook saves a remembered login back to the store.
 */
#include "EngineSetup.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "i18n/MessageCatalogue.h"
#include "i18n/TMyLocalization.h"
#include "platform/Ansi.h"
#include "platform/Registry.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"

namespace lkctl {
namespace {

// Echo is switched off only when stdin is a terminal. The old settings are restored after the
// line, and a newline is written to stderr because the user's Enter was not echoed.
std::string ReadLine(bool echo) {
  termios old{};
  const bool tty = ::tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty && !echo) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (tty && !echo) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
  }
  return lk::ansi::FromUtf8(line);
}

}  // namespace

void LoadLanguage(const std::string& language) {
  // The evaluation shows ticked boxes with the catalogue's text, so lkctl needs it too.
  static lk::TMyLocalization localization;
  localization.SetLanguageFile(lk::ansi::FromPath(lk::paths::AppDir() / "LinkKeeper.lng"));
  const bool known = localization.IndexOfLanguage(language) >= 0;
  // An unknown language falls back to the first one the language file lists.
  localization.SetCurrentLanguage(known ? language : localization.AvailLanguages().front().Name);
  lk::LoadMessages();
}

void AddEngineOptions(CLI::App& command, EngineOverrides& overrides, bool with_interval) {
  command.add_option("--router", overrides.router, "Router model name (default: the configured one)");
  command.add_option("--ip", overrides.ip, "Router address, host[:port] (default: the configured one)");
  command.add_option("--user", overrides.user, "Login name of the router's web interface");
  command.add_option("--password", overrides.password,
                     "Password of the router's web interface (default: the stored one)");
  if (with_interval) {
    // The interval is limited to 0 through 86400000 milliseconds, which is one day.
    command.add_option("--interval", overrides.interval, "Poll interval in milliseconds")
        ->check(CLI::Range(0, 86400000));
  }
}

bool TerminalProviderPrompt::Ask(std::string& user, std::string& password, bool& remember) {
  // Without a terminal on stdin no question is asked, and false is returned as if cancelled.
  if (!::isatty(STDIN_FILENO)) return false;
  std::cerr << "This request needs the internet provider's (PPPoE) login.\n";
  std::cerr << "Provider user name [" << lk::ansi::ToUtf8(user) << "]: ";
  const std::string entered_user = ReadLine(true);
  // Empty input keeps the value shown in brackets; the same holds for the password.
  if (!entered_user.empty()) user = entered_user;
  std::cerr << "Provider password: ";
  const std::string entered_password = ReadLine(false);
  if (!entered_password.empty()) password = entered_password;
  std::cerr << "Remember it, encrypted? [Y/n]: ";
  const std::string answer = ReadLine(true);
  // Empty input or an answer starting with y or Y means yes; anything else means no.
  remember = answer.empty() || answer[0] == 'y' || answer[0] == 'Y';
  // Succeeds only when both the user name and the password are non-empty.
  return !user.empty() && !password.empty();
}

std::unique_ptr<EngineRun> MakeEngine(const EngineOverrides& overrides, const char* command) {
  auto run = std::make_unique<EngineRun>();
  lk::Registry registry;
  lk::TTheRegIniFile store(registry);
  const lk::SecretKeys keys = lk::SecretKeys::Load();
  lk::TLinkKeeperCfg cfg = lk::LoadConfig(store, keys);
  LoadLanguage(cfg.Language);

  run->engine = std::make_unique<lk::TLinkKeeper>(lk::paths::AppDir(), &run->ui);
  lk::TLinkKeeper& engine = *run->engine;
  const std::string router = overrides.router ? lk::ansi::FromUtf8(*overrides.router) : cfg.RouterName;
  // A negative index means the engine's router list has no model of that name.
  const int index = engine.Routers().IndexOf(router);
  if (router.empty() || index < 0) {
    std::cerr << "lkctl " << command << ": "
              << (router.empty() ? std::string("no router model configured; use --router NAME")
                                 : "unknown router model \"" + lk::ansi::ToUtf8(router) + "\"")
              << " (see lkctl routers list)\n";
    throw CLI::RuntimeError(2);
  }
  engine.SetRouterIndex(index);
  engine.SetRouterIP(overrides.ip ? lk::ansi::FromUtf8(*overrides.ip) : cfg.RouterIP);
  engine.SetUserName(overrides.user ? lk::ansi::FromUtf8(*overrides.user) : cfg.Username);
  engine.SetPassword(overrides.password ? lk::ansi::FromUtf8(*overrides.password)
                                        : cfg.RouterPassword);
  engine.SetInterval(overrides.interval ? *overrides.interval : cfg.RefreshInterval);
  engine.ProviderUserName = cfg.ProviderLoginUserName;
  engine.ProviderPassword = cfg.ProviderLoginPassword;
  engine.ProviderPrompt = &run->prompt;
  // The raw pointer is safe to capture because the hook lives on the engine itself; keys is copied
  // into the lambda.
  lk::TLinkKeeper* raw = run->engine.get();
  engine.OnSaveProviderLogin = [raw, keys] {
    lk::Registry reg;
    lk::TTheRegIniFile out(reg);
    // Reloads the stored settings so that saving the login does not overwrite other values with
    // older ones.
    lk::TLinkKeeperCfg current = lk::LoadConfig(out, keys);
    lk::SaveProviderLogin(out, keys, current, raw->ProviderUserName, raw->ProviderPassword);
  };
  return run;
}

// Removes every CR and LF rather than replacing them, so "a\r\nb" becomes "ab".
std::string TraceLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') line += c;
  }
  return lk::ansi::ToUtf8(line);
}

}  // namespace lkctl
