#pragma once
// The whole configuration of the program, owned by the main window; other components
// get values through setters or copies of the sub-records.
#include <cstdint>
#include <string>
#include <vector>

namespace lk {

using TStringArray = std::vector<std::string>;

struct TDynDNSSettings {
  bool Active = false;
  uint8_t AccountType = 0;  // 0 dynamic, 1 custom, 2 static DNS host name
  bool Wildcards = false;
  std::string Username;
  std::string Password;
  TStringArray Hostnames;   // lower case, no duplicates when entered in the dialog
  std::string MX;
  // dyndns2 update endpoint; the query is appended after "?".
  std::string UpdateURL = "https://members.dyndns.org/nic/update";

  bool operator==(const TDynDNSSettings&) const = default;
};

struct TTextflareSettings {
  bool SendSMS = false;
  std::string Username;
  std::string Password;
  std::string SMSText;      // "%IP%" and "%COMPUTERNAME%" are placeholders
  std::string SMSTo;
  bool HTTPS = false;
  bool WithSenderAddress = false;
  // Gateway base address in front of "/client/sendsms.php"; its scheme is used as written.
  // The default names no real host, so no account data go anywhere before the user has
  // entered the gateway of their provider.
  std::string GatewayURL = "https://sms-gateway.example.org";

  bool operator==(const TTextflareSettings&) const = default;
};

struct TProxySettings {
  std::string ProxyServer;  // empty = no proxy
  int32_t ProxyPort = 0;
  std::string ProxyUserName;
  std::string ProxyPassword;

  bool operator==(const TProxySettings&) const = default;
};

struct TLinkKeeperCfg {
  std::string Language;
  std::string RouterName;   // empty = none selected
  std::string RouterIP;     // host or IP, no scheme, no trailing slash
  std::string Username;
  std::string RouterPassword;
  int32_t RefreshInterval = 0;  // milliseconds
  std::string OnlineSoundFileName;
  std::string OfflineSoundFileName;
  std::string ProgramFileName;  // may contain "%IP%"
  TDynDNSSettings DynDNS;
  bool TraceModus = false;
  std::string ProviderLoginUserName;
  std::string ProviderLoginPassword;
  int32_t ServerPort = 0;
  int32_t ClientPort = 0;
  bool IsClient = false;
  bool IsServer = false;
  std::string LANComputerName;
  TTextflareSettings SMS;
  TProxySettings Proxy;
  std::string LastUploadedIP;
  double LastUpdate = 0.0;  // days since 1899-12-30, fraction = time of day
  uint8_t ProgramStyle = 0; // colour scheme 0..4

  bool operator==(const TLinkKeeperCfg&) const = default;
};

}  // namespace lk
