/*
 * Runs dynamic-DNS updates on a thread of its own, one per Resume. Resume stores the address and
 * settings and sets busy_ and resumed_. Execute then wakes, runs UpdateDynDns, optionally has the
 * UI thread show the error box, counts the update and clears busy_. AbortRequest reaches the
 * request through Client, which UpdateDynDns sets only while its ServiceHttpClient exists, and
 * Terminate ends the loop at its next wait.
 */
#include "notify/TIPPublisherThread.h"

#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "notify/ServiceHttpClient.h"
#include "platform/UiDispatcher.h"

namespace lk {

// The thread starts here and first waits on wake_, so it reads no field until Resume or Terminate
// is called.
TIPPublisherThread::TIPPublisherThread(UiDispatcher& ui)
    : ui_(ui), thread_([this](std::stop_token stop) { Execute(stop); }) {}

TIPPublisherThread::~TIPPublisherThread() {
  Terminate();
  AbortRequest();
  thread_.request_stop();  // releases a wait for the UI thread
  if (thread_.joinable()) thread_.join();
}

bool TIPPublisherThread::Suspended() const {
  std::lock_guard lock(mutex_);
  return !busy_;
}

bool TIPPublisherThread::Resume(const std::string& ip, const TDynDNSSettings& settings,
                                bool show_errors) {
  std::lock_guard lock(mutex_);
  if (busy_ || terminated_) return false;
  NewIP = ip;
  DynDNS = settings;
  ShowErrors = show_errors;
  busy_ = true;
  resumed_ = true;
  wake_.notify_all();
  return true;
}

void TIPPublisherThread::Terminate() {
  std::lock_guard lock(mutex_);
  terminated_ = true;
  wake_.notify_all();
}

void TIPPublisherThread::AbortRequest() {
  std::lock_guard lock(mutex_);
  if (Client) Client->AbortRequest();
}

std::string TIPPublisherThread::ResultText() const {
  std::lock_guard lock(mutex_);
  return result_text_;
}

bool TIPPublisherThread::Succeeded() const {
  std::lock_guard lock(mutex_);
  return succeeded_;
}

unsigned TIPPublisherThread::Completed() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

void TIPPublisherThread::Execute(std::stop_token stop) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Waits without the stop token: only terminated_ ends the loop, which is why the destructor
      // calls Terminate first.
      wake_.wait(lock, [this] { return resumed_ || terminated_; });
      if (terminated_) return;
      resumed_ = false;
    }
    const bool ok = UpdateDynDns();
    bool show = false;
    {
      std::lock_guard lock(mutex_);
      succeeded_ = ok;
      show = !ok && ShowErrors && !terminated_;
    }
    // busy_ stays set until the error box is closed, so Publish skips updates while it is shown;
    // the stop token releases this wait when the thread is stopped.
    if (show) ui_.invoke([this] { ShowUpdateError(); }, stop);
    std::lock_guard lock(mutex_);
    ++completed_;
    busy_ = false;
  }
}

std::string TIPPublisherThread::BuildQuery(const TDynDNSSettings& settings, const std::string& ip) {
  std::string system;
  // AccountType 0, 1 and 2 choose the system; any other value leaves it empty.
  switch (settings.AccountType) {
    case 0:
      system = "dyndns";
      break;
    case 1:
      system = "custom";
      break;
    case 2:
      system = "statdns";
      break;
    default:
      break;
  }
  std::string hosts;
  for (size_t i = 0; i < settings.Hostnames.size(); ++i) {
    if (i > 0) hosts += ',';
    hosts += settings.Hostnames[i];
  }
  return "?system=" + system + "&hostname=" + hosts + "&myip=" + ip + "&" +
         (settings.Wildcards ? "wildcard=ON" : "wildcard=OFF") + "&mx=" + settings.MX + "&" +
         "backmx=NO&" + "offline=NO";
}

void TIPPublisherThread::Trace(const std::string& line) {
  if (!OnTrace) return;
  // Copies the sink so the posted task still works if OnTrace is changed later.
  auto sink = OnTrace;
  ui_.post([sink, line] { sink(line); });
}

bool TIPPublisherThread::UpdateDynDns() {
  TDynDNSSettings settings;
  std::string ip;
  {
    std::lock_guard lock(mutex_);
    settings = DynDNS;
    ip = NewIP;
  }
  ServiceRequest request;
  request.Url = settings.UpdateURL + BuildQuery(settings, ip);
  request.BasicAuth = true;
  request.UserName = settings.Username;
  request.Password = settings.Password;
  request.UserAgent = kUserAgent;

  // The client lives on this stack. Client points to it only from here until Get returns, so
  // AbortRequest never reaches a destroyed client.
  ServiceHttpClient client;
  {
    std::lock_guard lock(mutex_);
    Client = &client;
    if (terminated_) client.AbortRequest();  // an abort that came before the request
  }
  // The password travels in the Authorization header only; the URL holds none.
  Trace("DynDNS.org: GET " + MaskServiceUrl(request.Url));
  const ServiceResult result = client.Get(request);
  {
    std::lock_guard lock(mutex_);
    Client = nullptr;
  }

  std::string text;
  bool ok = false;
  if (!result.ok) {
    text = "DynDNS.org Update: " + result.error;
  } else if (result.body.find("good") == std::string::npos) {
    text = "DynDNS.org Update: " + result.body + " (return codes on " + kReturnCodesUrl + ")";
  } else {
    text = result.body;
    ok = true;
  }
  Trace(ok ? "DynDNS.org: " + text : text);
  std::lock_guard lock(mutex_);
  result_text_ = text;
  return ok;
}

void TIPPublisherThread::ShowUpdateError() {
  if (OnBringToFront) OnBringToFront();
  MsgBox(Messages().rsIPUploadFailed + ResultText(), "", TMsgKind::mkError, mbOK);
  if (OnHideTaskbarButtonIfHidden) OnHideTaskbarButtonIfHidden();
}

}  // namespace lk
