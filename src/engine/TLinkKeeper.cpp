#include "engine/TLinkKeeper.h"

#include <initializer_list>

#include "engine/RoutersDatReader.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "platform/Ansi.h"

namespace lk {
namespace {

// The catalogue's formats come from a message file, so they are never handed to
// printf: "%s" (or "%N:s") takes an argument, "%%" is a percent sign, anything else
// stays as written.
std::string FormatMessageText(const std::string& format,
                              std::initializer_list<std::string> args) {
  const std::vector<std::string> list(args);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t index = next;
    if (j + 1 < format.size() && format[j] >= '0' && format[j] <= '9' && format[j + 1] == ':') {
      index = static_cast<size_t>(format[j] - '0');
      j += 2;
    }
    if (j < format.size() && format[j] == 's') {
      if (index < list.size()) out += list[index];
      next = index + 1;
      i = j;
    } else {
      out += '%';
    }
  }
  return out;
}

}  // namespace

TLinkKeeper::TLinkKeeper(const std::filesystem::path& app_dir) : app_dir_(app_dir) {
  app_dir_ /= "";  // a trailing separator, as AppDir promises
  LoadRouters();
}

TLinkKeeper::~TLinkKeeper() { ClearRouters(); }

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
  // Polling needs a selected model; without one the switch stays off.
  if (router_index_ == -1) active_ = false;
}

void TLinkKeeper::SetInterval(int milliseconds) {
  if (milliseconds != interval_) interval_ = milliseconds;
}

void TLinkKeeper::SetUserName(const std::string& name) {
  if (name != user_name_) user_name_ = name;
}

void TLinkKeeper::SetPassword(const std::string& password) {
  if (password != password_) password_ = password;
}

void TLinkKeeper::SetRouterIP(const std::string& address) {
  if (address != router_ip_) router_ip_ = address;
}

void TLinkKeeper::Trace(const std::string& text) {
  if (TraceEnabled && OnTrace) OnTrace(this, text);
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
