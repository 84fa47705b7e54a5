#pragma once
// One combined router status, as the LAN server sends it and the client receives it.
#include <string>

namespace lk {

struct TAllRouterInfos {
  std::string RouterName;
  std::string IP;
  bool Online = false;
  std::string StatusText1;  // name=value lines separated by CR LF
  std::string StatusText2;
  std::string StatusText3;
  bool CanGoOnline = false;
  bool CanGoOffline = false;
  bool CanUserDef1 = false;
  bool CanUserDef2 = false;
  bool CanUserDef3 = false;

  bool operator==(const TAllRouterInfos&) const = default;
};

}  // namespace lk
