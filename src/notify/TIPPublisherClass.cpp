/*
 * Starts the dynamic-DNS update and queues SMS notifications for a new IP address, so that Publish
 * never blocks the UI thread. The update runs on a TIPPublisherThread created on first use. Each
 * SMS job holds copies of the settings, the proxy and the expanded text; jobs go into sms_queue_
 * under sms_mutex_ and are sent one after another by a worker started with the first job.
 * sms_queued_ and sms_sent_ count the two ends of that queue.
 */
#include "notify/TIPPublisherClass.h"

#include "notify/ComputerName.h"
#include "platform/Ansi.h"
#include "platform/UiDispatcher.h"

namespace lk {
namespace {

std::string ReplaceIgnoreCase(const std::string& text, const std::string& from,
                              const std::string& to) {
  // An empty key would match everywhere, so the text is returned unchanged.
  if (from.empty()) return text;
  // Case folding is byte for byte, so positions in the folded copy are positions in text.
  const std::string folded = ansi::UpperCase(text);
  const std::string key = ansi::UpperCase(from);
  std::string out;
  size_t pos = 0;
  for (size_t hit = folded.find(key); hit != std::string::npos; hit = folded.find(key, pos)) {
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + key.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

TIPPublisherClass::TIPPublisherClass(UiDispatcher& ui) : ui_(ui) {}

TIPPublisherClass::~TIPPublisherClass() {
  // Reverse order of creation: the workers first, the sender they use last.
  if (thread_) {
    thread_->Terminate();
    thread_->AbortRequest();
    thread_.reset();
  }
  if (sms_thread_.joinable()) {
    sms_thread_.request_stop();
    SmsSender.AbortRequest();
    sms_thread_.join();
  }
}

std::string TIPPublisherClass::ExpandSmsText(const std::string& text, const std::string& ip,
                                             const std::string& computer_name) {
  return ReplaceIgnoreCase(ReplaceIgnoreCase(text, "%IP%", ip), "%COMPUTERNAME%", computer_name);
}

void TIPPublisherClass::Publish(const std::string& new_ip, bool show_errors, bool dyn_dns_only) {
  if (DynDNS.Active) {
    // The worker takes the callbacks as they are at this moment; later changes to these members do
    // not reach a worker that already exists.
    if (!thread_) {
      thread_ = std::make_unique<TIPPublisherThread>(ui_);
      thread_->OnBringToFront = OnBringToFront;
      thread_->OnHideTaskbarButtonIfHidden = OnHideTaskbarButtonIfHidden;
      thread_->OnTrace = OnTrace;
    }
    // A busy worker keeps its update; this address is not queued.
    if (thread_->Suspended()) thread_->Resume(new_ip, DynDNS, show_errors);
  }
  if (!dyn_dns_only && SMS.SendSMS) {
    const std::string name = ComputerName.empty() ? LocalComputerName() : ComputerName;
    SmsJob job{SMS, Proxy, ExpandSmsText(SMS.SMSText, new_ip, name)};
    std::lock_guard lock(sms_mutex_);
    sms_queue_.push_back(std::move(job));
    ++sms_queued_;
    if (!sms_thread_.joinable()) {
      if (OnTrace) {
        auto sink = OnTrace;
        auto& ui = ui_;
        // Wraps the trace so the sender's lines are posted to the UI thread; it is set once,
        // before the SMS worker starts.
        SmsSender.OnTrace = [sink, &ui](const std::string& line) {
          ui.post([sink, line] { sink(line); });
        };
      }
      sms_thread_ = std::jthread([this](std::stop_token stop) { RunSmsWorker(stop); });
    }
    sms_wake_.notify_all();
  }
}

void TIPPublisherClass::RunSmsWorker(std::stop_token stop) {
  for (;;) {
    SmsJob job;
    {
      std::unique_lock lock(sms_mutex_);
      // Returns on stop even with jobs still queued, and those jobs are then never sent.
      if (!sms_wake_.wait(lock, stop, [this] { return !sms_queue_.empty(); })) return;
      job = std::move(sms_queue_.front());
      sms_queue_.pop_front();
    }
    // The answer of an automatic SMS is not shown; failures reach only the trace.
    SmsSender.SendSms(job.settings, job.text, job.proxy);
    std::lock_guard lock(sms_mutex_);
    // Counted whether or not the send succeeded, since its answer is discarded.
    ++sms_sent_;
  }
}

std::string TIPPublisherClass::SendSms(const TTextflareSettings& settings,
                                       const std::string& text) {
  return SmsSender.SendSms(settings, text, Proxy);
}

unsigned TIPPublisherClass::SmsQueued() const {
  std::lock_guard lock(sms_mutex_);
  return sms_queued_;
}

unsigned TIPPublisherClass::SmsSent() const {
  std::lock_guard lock(sms_mutex_);
  return sms_sent_;
}

}  // namespace lk
