#include "engine/TLinkKeeper.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <initializer_list>

#include "engine/PageEvaluation.h"
#include "engine/RequestText.h"
#include "engine/RoutersDatReader.h"
#include "engine/TRequestThread.h"
#include "engine/TextUtils.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/MessageFormat.h"
#include "i18n/MsgBox.h"
#include "platform/Ansi.h"

namespace lk {

// Digests are collected for masking; a long run must not grow the list without end.
constexpr size_t kMaxRememberedSecrets = 256;

TLinkKeeper::TLinkKeeper(const std::filesystem::path& app_dir, UiDispatcher* ui)
    : app_dir_(app_dir), ui_(ui) {
  app_dir_ /= "";  // a trailing separator, as AppDir promises
  LoadRouters();
}

TLinkKeeper::~TLinkKeeper() {
  // The worker reads the router list, so it goes first; its destructor asks it to
  // end, cuts its request short, wakes it if paused and joins it.
  thread_.reset();
  ClearRouters();
}

void TLinkKeeper::ClearRouters() { routers_.Clear(); }

void TLinkKeeper::LoadRouters() {
  ClearRouters();
  const std::filesystem::path file = app_dir_ / "Routers.dat";
  std::string bytes;
  std::string error;
  // Missing or unreadable: an empty list, without a word.
  if (!ReadRoutersDatFile(file, bytes, error)) return;
  TRoutersDatContents contents = ReadRoutersDat(bytes);
  if (contents.VersionTooNew) {
    MsgBox(FormatMessageText(Messages().rsRoutersDatVersionError,
                             {ansi::FromPath(file), "LinkKeeper"}),
           std::string(), TMsgKind::mkError, mbOK);
    return;
  }
  // A record cut short at the end was dropped by the reader; the ones before it count.
  for (TRouterEntry& entry : contents.Entries) routers_.Add(std::move(entry));
}

void TLinkKeeper::SetRouterIndex(int index) {
  if (index != router_index_) router_index_ = index;
}

void TLinkKeeper::SetActive(bool on) {
  if (on == active_) return;
  active_ = on;
  if (!thread_ && ui_) {
    // A thread the system cannot start leaves polling off, without an error.
    try {
      thread_ = std::make_unique<TRequestThread>(*this, *ui_);
      thread_->SetTimeouts(command_options_.ConnectTimeout, command_options_.StallLimit);
    } catch (const std::exception&) {
      thread_.reset();
    }
  }
  // Polling needs a selected model (and a UI thread to report to).
  if (router_index_ == -1 || !thread_) active_ = false;
  if (!thread_) return;
  if (active_) {
    thread_->Resume();
  } else {
    thread_->AbortRequest();
    thread_->Pause();
  }
}

void TLinkKeeper::SetRequestTimeouts(std::chrono::milliseconds connect,
                                     std::chrono::seconds stall) {
  command_options_.ConnectTimeout = connect;
  command_options_.StallLimit = stall;
  if (thread_) thread_->SetTimeouts(connect, stall);
}

void TLinkKeeper::SetInterval(int milliseconds) {
  if (milliseconds != interval_) interval_ = milliseconds;
}

std::string TLinkKeeper::UserName() const {
  std::lock_guard lock(settings_mutex_);
  return user_name_;
}

std::string TLinkKeeper::Password() const {
  std::lock_guard lock(settings_mutex_);
  return password_;
}

std::string TLinkKeeper::RouterIP() const {
  std::lock_guard lock(settings_mutex_);
  return router_ip_;
}

void TLinkKeeper::SetUserName(const std::string& name) {
  std::lock_guard lock(settings_mutex_);
  if (name != user_name_) user_name_ = name;
}

void TLinkKeeper::SetPassword(const std::string& password) {
  std::lock_guard lock(settings_mutex_);
  if (password != password_) password_ = password;
}

void TLinkKeeper::SetRouterIP(const std::string& address) {
  std::lock_guard lock(settings_mutex_);
  if (address != router_ip_) router_ip_ = address;
}

TEngineSettings TLinkKeeper::Settings() const {
  std::lock_guard lock(settings_mutex_);
  return TEngineSettings{router_index_, user_name_, password_, router_ip_};
}

void TLinkKeeper::RememberSecret(const std::string& secret) {
  if (secret.empty()) return;
  // A digest is the same secret in either case, and a router page may echo it in the
  // other one.
  std::vector<std::string> forms{secret, secret, secret};
  for (char& c : forms[1]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : forms[2]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool hex = std::all_of(secret.begin(), secret.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (!hex) forms.resize(1);
  std::lock_guard lock(settings_mutex_);
  for (const std::string& form : forms) {
    if (std::find(secrets_.begin(), secrets_.end(), form) != secrets_.end()) continue;
    if (secrets_.size() >= kMaxRememberedSecrets) secrets_.erase(secrets_.begin());
    secrets_.push_back(form);
  }
}

std::string TLinkKeeper::MaskSecrets(std::string text) const {
  std::vector<std::string> secrets;
  {
    std::lock_guard lock(settings_mutex_);
    secrets = secrets_;
    secrets.push_back(password_);
  }
  secrets.push_back(ProviderPassword);
  // Longest first, so a secret inside another is not left half visible.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

void TLinkKeeper::Trace(const std::string& text) {
  if (TraceEnabled && OnTrace) OnTrace(this, MaskSecrets(text));
}

std::string TLinkKeeper::SubstituteCredentials(const std::string& text) {
  const TEngineSettings settings = Settings();
  std::vector<std::string> digests;
  std::string out = lk::SubstituteCredentials(text, settings.UserName, settings.Password, &digests);
  for (const auto& digest : digests) RememberSecret(digest);
  return out;
}

std::string TLinkKeeper::SubstituteProvider(const std::string& text) {
  return lk::SubstituteProvider(text, ProviderUserName, ProviderPassword, ProviderPrompt,
                                OnSaveProviderLogin);
}

bool TLinkKeeper::RunCommand(TRouterCommand command) {
  const TEngineSettings settings = Settings();
  if (settings.RouterIndex < 0 || settings.RouterIndex >= routers_.Count()) return false;
  TRequestContext ctx;
  ctx.Entry = routers_.Entry(settings.RouterIndex);
  ctx.RouterIP = settings.RouterIP;
  ctx.UserName = settings.UserName;
  ctx.Password = settings.Password;
  // A command may run on a worker so the window stays responsive. Traces and the provider
  // login (a prompt, and fields the UI thread reads) then belong to the UI thread, as the
  // poller's do; on the UI thread itself invoke runs them at once.
  ctx.Trace = [this](const std::string& text) {
    if (!TraceEnabled) return;
    if (ui_) {
      ui_->invoke([this, &text] { Trace(text); });
    } else {
      Trace(text);
    }
  };
  ctx.Provider = [this](const std::string& text) {
    if (!ui_) return SubstituteProvider(text);
    std::string result = text;
    ui_->invoke([this, &result] { result = SubstituteProvider(result); });
    return result;
  };
  ctx.RememberSecret = [this](const std::string& secret) { RememberSecret(secret); };
  return RunRouterCommand(command, ctx, command_options_);
}

void TLinkKeeper::EvaluatePage(void* thread, TPollStage stage, const std::string& page_text) {
  // Entries never change after loading, so the selected one is read in place.
  static const TRouterEntry kNoModel;
  const int index = router_index_;
  const TRouterEntry& entry =
      index >= 0 && index < routers_.Count() ? routers_.Entry(index) : kNoModel;
  const TEvaluation result = lk::EvaluatePage(stage, page_text, entry, Messages().rsActive);
  // Every line but the separator comes before the report.
  for (size_t i = 0; i + 1 < result.Trace.size(); ++i) Trace(result.Trace[i]);
  switch (result.Report) {
    case erStatus1:
      if (OnStatus1) OnStatus1(thread, result.Online, result.IP, false);
      break;
    case erStatus2:
      if (OnStatus2) OnStatus2(this, result.List);
      break;
    case erStatus3:
      if (OnStatus3) OnStatus3(this, result.List);
      break;
    case erStatus4:
      if (OnStatus4) OnStatus4(this, result.List);
      break;
    case erError:
      if (OnError) OnError(thread, 0, 0);
      break;
    case erNone:
      break;
  }
  if (!result.Trace.empty()) Trace(result.Trace.back());
}

bool TLinkKeeper::Offers(std::string TRouterEntry::*request) const {
  const int index = router_index_;
  // An index outside the list (a caller's slip) offers nothing rather than crashing.
  if (index < 0 || index >= routers_.Count()) return false;
  const std::string& text = routers_.Entry(index).*request;
  return !text.empty() && text != "none";
}

bool TLinkKeeper::CanGoOnline() const { return Offers(&TRouterEntry::GoOnlineRequest); }
bool TLinkKeeper::CanGoOffline() const { return Offers(&TRouterEntry::GoOfflineRequest); }
bool TLinkKeeper::CanUserDef1() const { return Offers(&TRouterEntry::UserDef1Request); }
bool TLinkKeeper::CanUserDef2() const { return Offers(&TRouterEntry::UserDef2Request); }
bool TLinkKeeper::CanUserDef3() const { return Offers(&TRouterEntry::UserDef3Request); }

}  // namespace lk
