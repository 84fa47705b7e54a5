/*
 * Client front end on the UI thread: the timer calls Poll, which queues cmdGetAllInfos on a worker
 * created on first use, and the worker calls HandleResponse, ReportError and ConnectionClosed back
 * on the UI thread. HandleResponse copies a decoded status block into the public fields and fires
 * the list and state events. Host and port reach the worker only once it exists, and Thread()
 * gives it the current target when it is created.
 */
#include "lan/TLKClient.h"

#include "lan/LanProtocol.h"
#include "lan/TLKClientThread.h"

namespace lk {

TLKClient::TLKClient(UiDispatcher& ui) : ui_(ui), timer_(ui) {
  timer_.SetOnTimer([this] { Poll(); });
}

TLKClient::~TLKClient() {
  // The timer stops first, so no tick queues a poll while the worker's destructor stops and joins
  // its thread.
  timer_.SetEnabled(false);
  thread_.reset();
}

TLKClientThread& TLKClient::Thread() {
  if (!thread_) {
    thread_ = std::make_unique<TLKClientThread>(*this, ui_);
    thread_->SetTarget(host_, static_cast<uint16_t>(port_), Timeout);
  }
  return *thread_;
}

void TLKClient::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  // Switching off leaves the worker in place; only the timer stops.
  Thread().SetTarget(host_, static_cast<uint16_t>(port_), Timeout);
  timer_.SetInterval(interval_);
  timer_.SetEnabled(active);
}

void TLKClient::SetHost(const std::string& host) {
  if (host == host_) return;
  host_ = host;
  if (thread_) thread_->SetTarget(host_, static_cast<uint16_t>(port_), Timeout);
}

void TLKClient::SetPort(int32_t port) {
  if (port == port_) return;
  port_ = port;
  if (thread_) thread_->SetTarget(host_, static_cast<uint16_t>(port_), Timeout);
}

void TLKClient::SetInterval(uint32_t ms) {
  interval_ = ms;
  timer_.SetInterval(ms);
}

void TLKClient::Poll() {
  // polling_ blocks re-entry, and the timer is off while the command is queued, then back on only
  // if the client is still active.
  if (polling_) return;
  timer_.SetEnabled(false);
  polling_ = true;
  SendCommand(lan::cmdGetAllInfos);
  timer_.SetEnabled(active_);
  polling_ = false;
}

void TLKClient::SendCommand(uint32_t command) {
  TLKClientThread& thread = Thread();
  // Only polls are deduplicated: a second cmdGetAllInfos is dropped while one waits, but each
  // action command is queued.
  if (command == lan::cmdGetAllInfos && thread.Pending(command)) return;
  thread.Queue(command);
}

void TLKClient::ReportError(TLKClientThread& thread, uint32_t command, uint32_t status) {
  if (OnCommandFailed) OnCommandFailed(thread, command, status);
}

void TLKClient::HandleResponse(TLKClientThread& thread) {
  const lan::TResponseHeader& h = thread.Header;
  // Any status other than 1 is a failure, and the payload is not looked at.
  if (h.Status != 1) {
    thread.FailedCommand = h.Command;
    ReportError(thread, h.Command, h.Status);
    return;
  }
  if (OnTrace) {
    OnTrace("command: " + std::to_string(h.Command) + " Response: " + std::to_string(h.Status) +
            " DataSize: " + std::to_string(thread.Data.size()));
  }
  if (h.Command != lan::cmdGetAllInfos) return;
  const auto infos = lan::DecodeStatusBlock(thread.Data);
  if (!infos) {
    thread.ErrorText = "malformed status block";
    thread.FailedCommand = h.Command;
    ReportError(thread, h.Command, h.Status);
    return;
  }
  Infos = *infos;
  CanGoOnline = infos->CanGoOnline;
  CanGoOffline = infos->CanGoOffline;
  CanUserDef1 = infos->CanUserDef1;
  CanUserDef2 = infos->CanUserDef2;
  CanUserDef3 = infos->CanUserDef3;
  RouterName = infos->RouterName;
  if ((infos->Online != Online || infos->IP != IP) && OnStateChange) {
    Online = infos->Online;
    IP = infos->IP;
    OnStateChange(Online, 0, IP);
  }
  StatusText1 = infos->StatusText1;
  if (OnStatusList1) OnStatusList1(lan::StatusTextLines(StatusText1));
  StatusText2 = infos->StatusText2;
  if (OnStatusList2) OnStatusList2(lan::StatusTextLines(StatusText2));
  StatusText3 = infos->StatusText3;
  if (OnStatusList3) OnStatusList3(lan::StatusTextLines(StatusText3));
  if (OnStatusComplete) OnStatusComplete();
}

void TLKClient::ConnectionClosed() {
  // The handler runs before the fields are cleared, so it still sees the last status.
  if (OnDisconnected) OnDisconnected();
  IP.clear();
  Online = false;
  RouterName.clear();
  StatusText1.clear();
  StatusText2.clear();
  StatusText3.clear();
  CanGoOnline = CanGoOffline = CanUserDef1 = CanUserDef2 = CanUserDef3 = false;
  Infos = TAllRouterInfos{};
}

}  // namespace lk
