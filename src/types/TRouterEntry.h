#pragma once
// One router model as read from Routers.dat. Entries never change after loading.
#include <array>
#include <cstdint>
#include <string>

#include "types/TKeyList.h"

namespace lk {

struct TRouterEntry {
  uint8_t BasicAuth = 0;          // non-zero: HTTP basic auth; zero: HTML form login
  std::string LoginRequest;       // request text of the form login
  int32_t Port = 0;               // the router's HTTP port
  std::array<uint8_t, 8> Spare64{};  // kept, never used
  std::string Name;               // model name; key of the router list
  std::string VendorURL;
  std::string Comments;
  std::string GoOnlineRequest;
  std::string GoOfflineRequest;
  std::string SignOffRequest;
  std::string Status1Page;        // page with online state and public IP
  std::string OfflineMarker;      // present on Status1 = offline
  std::string IPStartMarker;
  std::string IPEndMarker;
  std::string Status2Page;
  TKeyList Status2Keys;           // display name -> marker
  std::string Status3Page;
  TKeyList Status3Keys;
  std::string Status4Page;
  TKeyList Status4Keys;
  std::string UserDef1Request;
  std::string UserDef2Request;
  std::string UserDef3Request;
  std::string Spare1;             // kept, never used
  std::string Spare2;             // kept, never used
  uint8_t SpareFlag = 0;          // kept, never used

  bool operator==(const TRouterEntry&) const = default;
};

}  // namespace lk
