// lkctl dyndns update | sms send | sms check: the IP-change notifications, run once with
// the saved settings.
#include <iostream>
#include <string>

#include "Commands.h"
#include "notify/MobileNumber.h"
#include "notify/TIPPublisherThread.h"
#include "notify/TTextflareSendClass.h"
#include "platform/Ansi.h"
#include "platform/LoopDispatcher.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"

namespace lkctl {
namespace {

// who prefixes the key warning so it names the command that ran.
lk::TLinkKeeperCfg LoadSettings(const char* who) {
  std::string note;
  const lk::SecretKeys keys = lk::SecretKeys::Load(&note);
  if (!note.empty()) std::cerr << who << ": warning: " << note << "\n";
  lk::Registry registry(lk::Registry::DefaultFile());
  lk::TTheRegIniFile store(registry);
  return lk::LoadConfig(store, keys, lk::NowAsDayNumber());
}

// A single update with the saved DynDNS.org settings. An inactive setting is only noted on stderr,
// and the update is sent anyway.
int UpdateDynDns(const std::string& ip, bool verbose) {
  const lk::TLinkKeeperCfg cfg = LoadSettings("lkctl dyndns");
  if (!cfg.DynDNS.Active) std::cerr << "lkctl dyndns: note: DynDNS.org.Active is off\n";
  lk::LoopDispatcher ui;
  lk::TIPPublisherThread worker(ui);
  if (verbose) {
    // Traces go to stderr so that stdout holds only the result text.
    worker.OnTrace = [](const std::string& line) { std::cerr << lk::ansi::ToUtf8(line) << "\n"; };
  }
  worker.DynDNS = cfg.DynDNS;
  worker.NewIP = lk::ansi::FromUtf8(ip);
  const bool ok = worker.UpdateDynDns();  // on this thread: the command waits anyway
  ui.processPending();                    // the trace lines
  std::cout << lk::ansi::ToUtf8(worker.ResultText()) << "\n";
  // Exit status 0 only when UpdateDynDns reports success.
  return ok ? 0 : 1;
}

int SendSms(const std::string& text, const std::string& to, bool verbose) {
  lk::TLinkKeeperCfg cfg = LoadSettings("lkctl sms");
  // --to replaces the recipient for this run only; nothing is saved.
  if (!to.empty()) cfg.SMS.SMSTo = lk::ansi::FromUtf8(to);
  lk::TTextflareSendClass sender;
  if (verbose) {
    sender.OnTrace = [](const std::string& line) { std::cerr << lk::ansi::ToUtf8(line) << "\n"; };
  }
  const std::string answer = sender.SendSms(cfg.SMS, lk::ansi::FromUtf8(text), cfg.Proxy);
  // Printed exactly as the gateway answered, with no newline added.
  std::cout << lk::ansi::ToUtf8(answer);
  // Callers of the gateway count an answer containing "ERROR" as a failure.
  return answer.find("ERROR") == std::string::npos ? 0 : 1;
}

// The normalised number is always printed; an error goes to stderr and gives exit status 1.
int CheckNumber(const std::string& number) {
  const lk::TMobileNumberCheck check = lk::ValidateMobileNumber(lk::ansi::FromUtf8(number));
  std::cout << lk::ansi::ToUtf8(check.Number) << "\n";
  if (check.Error.empty()) return 0;
  std::cerr << lk::ansi::ToUtf8(check.Error) << "\n";
  return 1;
}

}  // namespace

void RegisterNotifyCommands(CLI::App& app) {
  CLI::App* dyndns = app.add_subcommand("dyndns", "DynDNS.org host-name update");
  dyndns->require_subcommand(1);
  CLI::App* update =
      dyndns->add_subcommand("update", "send one update for IP with the saved settings");
  // Static storage because CLI11 writes into these while parsing, and the capture-less callbacks
  // read them afterwards.
  static std::string ip;
  static bool dyn_verbose = false;
  update->add_option("IP", ip, "the address to publish")->required();
  update->add_flag("-v,--verbose", dyn_verbose, "print the request (password as ***)");
  update->callback([] {
    const int rc = UpdateDynDns(ip, dyn_verbose);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });

  CLI::App* sms = app.add_subcommand("sms", "SMS through the gateway");
  sms->require_subcommand(1);
  CLI::App* send = sms->add_subcommand("send", "send TEXT with the saved settings");
  static std::string text;
  static std::string to;
  // Its own flag, separate from dyn_verbose, because each subcommand binds its own -v.
  static bool sms_verbose = false;
  send->add_option("TEXT", text, "the message")->required();
  send->add_option("--to", to, "recipient instead of Textflare.SMSTo");
  send->add_flag("-v,--verbose", sms_verbose, "print the request (passwords as ***)");
  send->callback([] {
    const int rc = SendSms(text, to, sms_verbose);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
  CLI::App* check = sms->add_subcommand("check", "normalise and check a mobile number");
  static std::string number;
  check->add_option("NUMBER", number, "the number as typed")->required();
  check->callback([] {
    const int rc = CheckNumber(number);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace lkctl
