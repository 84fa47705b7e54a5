#include "engine/TRequestThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/FormLogin.h"
#include "engine/PageEvaluation.h"
#include "engine/RequestText.h"
#include "engine/RouterCommands.h"
#include "engine/TLinkKeeper.h"

namespace lk {
namespace {

constexpr auto kStep = std::chrono::milliseconds(250);

// Drops every CR and LF from text[0, size); returns the new size.
size_t RemoveLineBreaksInPlace(char* text, size_t size) {
  const char* const end = text + size;
  const char* next_cr = static_cast<const char*>(std::memchr(text, '\r', size));
  const char* next_lf = static_cast<const char*>(std::memchr(text, '\n', size));
  if (!next_cr) next_cr = end;
  if (!next_lf) next_lf = end;
  char* out = text;
  const char* from = text;
  while (from < end) {
    const char* cut = std::min(next_cr, next_lf);
    if (out != from) std::memmove(out, from, static_cast<size_t>(cut - from));
    out += cut - from;
    if (cut == end) break;
    from = cut + 1;
    const size_t left = static_cast<size_t>(end - from);
    if (cut == next_cr) {
      next_cr = static_cast<const char*>(std::memchr(from, '\r', left));
      if (!next_cr) next_cr = end;
    } else {
      next_lf = static_cast<const char*>(std::memchr(from, '\n', left));
      if (!next_lf) next_lf = end;
    }
  }
  return static_cast<size_t>(out - text);
}

// The placeholders only the UI thread can fill (it may have to ask the user).
bool HasProviderPlaceholder(const std::string& text) {
  return text.find("%_USERNAME_%") != std::string::npos ||
         text.find("%_PASSWORD_%") != std::string::npos;
}

}  // namespace

TRequestThread::TRequestThread(TLinkKeeper& engine, UiDispatcher& ui)
    : engine_(engine), ui_(ui), cookies_(CookieStore::Create()) {
  ReplaceClient();
  thread_ = std::thread([this] { Execute(stop_.get_token()); });
}

TRequestThread::~TRequestThread() {
  Terminate();
  AbortRequest();
  {
    std::lock_guard lock(state_mutex_);
    paused_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TRequestThread::Resume() {
  {
    std::lock_guard lock(client_mutex_);
    if (http_) http_->ResetAbort();
  }
  {
    std::lock_guard lock(state_mutex_);
    paused_ = false;
  }
  wake_.notify_all();
}

void TRequestThread::Pause() {
  std::lock_guard lock(state_mutex_);
  paused_ = true;
}

bool TRequestThread::Paused() const {
  std::lock_guard lock(state_mutex_);
  return paused_;
}

void TRequestThread::AbortRequest() {
  std::lock_guard lock(client_mutex_);
  if (http_) http_->AbortRequest();
  if (command_client_) command_client_->AbortRequest();
}

void TRequestThread::Terminate() {
  {
    std::lock_guard lock(state_mutex_);
    stop_.request_stop();
  }
  wake_.notify_all();
}

void TRequestThread::SetTimeouts(std::chrono::milliseconds connect, std::chrono::seconds stall) {
  std::lock_guard lock(client_mutex_);
  connect_timeout_ = connect;
  stall_limit_ = stall;
  http_->SetConnectTimeout(connect);
  http_->SetStallLimit(stall);
}

void TRequestThread::ReplaceClient() {
  auto fresh = std::make_unique<HttpClient>(cookies_);
  fresh->SetUserAgent(kUserAgent);
  std::lock_guard lock(client_mutex_);
  fresh->SetConnectTimeout(connect_timeout_);
  fresh->SetStallLimit(stall_limit_);
  // An abort that was meant for the old client holds for the new one too.
  if (http_ && http_->AbortRequested()) fresh->AbortRequest();
  http_ = std::move(fresh);
  ++clients_made_;
}

void TRequestThread::Execute(std::stop_token stop) {
  // One step below normal, as the poller always ran; lowering needs no privilege.
  // Failure is harmless.
  errno = 0;
  const int nice_now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice_now + 1);
  // 64 bits: a huge interval must not overflow the counter.
  int64_t counter = engine_.Interval();
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(state_mutex_);
      wake_.wait(lock, [&] { return !paused_ || stop.stop_requested(); });
    }
    if (stop.stop_requested()) break;
    counter += kStep.count();
    if (engine_.Interval() < counter) {
      try {
        RunCycle(counter);
      } catch (...) {
        TraceFromThread("THREAD ERROR");
        stage_ = psError;
        if (!Terminated()) EvaluateOnUi();
        CycleDoneOnUi();
      }
    } else {
      ++sleeps_;
      std::unique_lock lock(state_mutex_);
      wake_.wait_for(lock, kStep, [&] { return stop.stop_requested(); });
    }
  }
}

std::optional<TRequestContext> TRequestThread::MakeContext() {
  const TEngineSettings settings = engine_.Settings();
  const TRouterList& routers = engine_.Routers();
  if (settings.RouterIndex < 0 || settings.RouterIndex >= routers.Count()) return std::nullopt;
  TRequestContext ctx;
  ctx.Entry = routers.Entry(settings.RouterIndex);
  ctx.RouterIP = settings.RouterIP;
  ctx.UserName = settings.UserName;
  ctx.Password = settings.Password;
  ctx.Trace = [this](const std::string& text) { TraceFromThread(text); };
  ctx.Provider = [this](const std::string& text) { return ProviderFromThread(text); };
  ctx.RememberSecret = [this](const std::string& secret) { engine_.RememberSecret(secret); };
  return ctx;
}

void TRequestThread::RunCycle(int64_t& counter) {
  const std::optional<TRequestContext> ctx = MakeContext();
  if (!ctx) {  // no model selected: nothing to poll
    counter = 0;
    return;
  }
  if (!StatusOne(*ctx, counter)) return;
  StatusN(psStatus2, &TRouterEntry::Status2Page, "Status2", *ctx);
  StatusN(psStatus3, &TRouterEntry::Status3Page, "Status3", *ctx);
  StatusN(psStatus4, &TRouterEntry::Status4Page, "Status4", *ctx);
  SignOffStage(*ctx);
  CycleDoneOnUi();
  counter = 0;
}

void TRequestThread::Prepare(const TRequestContext& ctx) {
  http_->SetUserName(ctx.UserName);
  http_->SetPassword(ctx.Password);
  http_->SetFollowRedirects(true);
  http_->SetPort(ctx.Entry.Port);
  if (ctx.Entry.BasicAuth != 0) {
    http_->SetBasicAuth(!ctx.UserName.empty() || !ctx.Password.empty());
  } else if (FormLogin(*http_, ctx, TFormLoginKind::Worker).Failed) {
    stage_ = psError;
  }
}

std::string TRequestThread::PageUrl(const TRequestContext& ctx, const std::string& page) const {
  return ctx.Cred(ctx.Base() + PortSuffix(ctx.Entry.Port) + "/" + page);
}

HttpResult TRequestThread::Fetch(const std::string& url) {
  HttpResult result = http_->Get(url, body_);
  if (!result.ok) return result;
  // Some routers start their pages with zero bytes; they would end the text at once.
  if (body_.size() >= 2) {
    if (body_[0] == '\0') body_[0] = ' ';
    if (body_[1] == '\0') body_[1] = ' ';
  }
  // Cut at the first zero byte and drop CR and LF, in place: the buffer is reused for
  // the next page and the last page text takes its bytes. Lines are copied whole, as a
  // byte-by-byte loop costs more than the fetch on a fast line.
  body_.resize(std::min(body_.find('\0'), body_.size()));
  body_.resize(RemoveLineBreaksInPlace(body_.data(), body_.size()));
  last_page_.swap(body_);
  return result;
}

void TRequestThread::ResultTrace(const char* name) {
  // The escaped page costs more than the fetch itself on a fast line: only when shown.
  if (!engine_.TraceEnabled) return;
  TraceFromThread(std::string(name) + " ResultCode: " + std::to_string(http_->ResponseCode()) +
                  " Stream-Size: " + std::to_string(last_page_.size()) +
                  " Contents: " + EscapeForTrace(last_page_) + "\r\n Port: " + Port());
}

void TRequestThread::HandOver() {
  if (http_->ResponseCode() == 200 && !last_page_.empty()) {
    page_text_ = last_page_;
    if (!Terminated()) EvaluateOnUi();
  }
}

bool TRequestThread::StatusOne(const TRequestContext& ctx, int64_t& counter) {
  stage_ = psStatus1;
  http_->SetContentType("text/html");
  Prepare(ctx);
  stage_ = psStatus1;

  std::string url = ctx.Prov(PageUrl(ctx, ctx.Entry.Status1Page));
  TraceFromThread("Status1: " + url + "\r\n Port: " + Port());
  http_->SetReferer(url);

  HttpResult result = Fetch(url);
  if (!result.ok && result.code == 401) {
    // The router may still hold an old session of ours: sign off and try again.
    TCommandOptions options{connect_timeout_, stall_limit_, [this](HttpClient* client) {
                              std::lock_guard lock(client_mutex_);
                              command_client_ = client;
                              // An abort meant for this cycle holds for the command too.
                              if (client && http_->AbortRequested()) client->AbortRequest();
                            }};
    RunRouterCommand(TRouterCommand::SignOff, ctx, options);
    result = Fetch(url);
    if (!result.ok && result.code == 401) result = Fetch(url);
  }
  if (result.ok) {
    ResultTrace("Status1");
    HandOver();
    return true;
  }

  TraceFromThread("Status1 ResultCode: Exception " + result.error + "\r\n Port: " + Port());
  stage_ = psError;
  if (Terminated()) return true;  // run through the rest; it fails fast
  EvaluateOnUi();
  counter = 0;
  CycleDoneOnUi();
  // A reset connection is not reused: the next cycle starts with a fresh client.
  if (result.ConnectionReset()) ReplaceClient();
  return false;
}

void TRequestThread::StatusN(TPollStage stage, std::string TRouterEntry::*page, const char* name,
                             const TRequestContext& ctx) {
  stage_ = stage;
  const std::string& path = ctx.Entry.*page;
  if (path.empty()) {
    // No page of its own: the keys of this stage read the page fetched last.
    HandOver();
    return;
  }
  Prepare(ctx);
  std::string url = PageUrl(ctx, path);
  TraceFromThread(std::string(name) + ": " + url + "\r\n Port: " + Port());
  url = ctx.Prov(url);
  http_->SetReferer(url);
  http_->SetContentType("text/html");
  const HttpResult result = Fetch(url);
  if (result.ok) {
    ResultTrace(name);
    HandOver();
    return;
  }
  TraceFromThread(std::string(name) + " ResultCode: Exception " + result.error +
                  "\r\n Port: " + Port());
  stage_ = psError;
  if (!Terminated()) EvaluateOnUi();
  CycleDoneOnUi();
}

void TRequestThread::SignOffStage(const TRequestContext& ctx) {
  stage_ = psSignOff;
  if (ctx.Entry.SignOffRequest.empty()) return;
  Prepare(ctx);
  // The poll always fetches the sign-off page with GET, even a "<POST>" one.
  std::string url = PageUrl(ctx, ctx.Entry.SignOffRequest);
  TraceFromThread("SignOff: " + url + "\r\n Port: " + Port());
  url = ctx.Prov(url);
  http_->SetReferer(url);
  http_->SetContentType("text/html");
  const HttpResult result = Fetch(url);
  if (result.ok) {
    ResultTrace("SignOff");
  } else {
    TraceFromThread("SignOff ResultCode: Exception " + result.error + "\r\n Port: " + Port());
  }
}

void TRequestThread::EvaluateOnUi() {
  ui_.invoke([this] { engine_.EvaluatePage(this, stage_, page_text_); }, stop_.get_token());
}

void TRequestThread::CycleDoneOnUi() {
  // Once a stop is requested the UI thread is joining this worker and cannot listen,
  // so every hand-over gives up on a stop.
  ui_.invoke(
      [this] {
        if (engine_.OnCycleDone) engine_.OnCycleDone(this);
      },
      stop_.get_token());
}

void TRequestThread::TraceFromThread(const std::string& text) {
  // With the trace off the engine drops the line anyway: spare the UI thread the
  // round trip.
  if (!engine_.TraceEnabled) return;
  ui_.invoke([this, &text] { engine_.Trace(text); }, stop_.get_token());
}

std::string TRequestThread::ProviderFromThread(const std::string& text) {
  // Without a placeholder the substitution changes nothing: no round trip.
  if (!HasProviderPlaceholder(text)) return text;
  std::string result = text;
  ui_.invoke([this, &result] { result = engine_.SubstituteProvider(result); }, stop_.get_token());
  return result;
}

std::string TRequestThread::Port() const { return std::to_string(http_->Port()); }

}  // namespace lk
