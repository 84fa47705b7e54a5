#pragma once
// Loading and saving the whole configuration through the settings store. Every value
// is a string value except the passwords, which are stored encrypted.
#include <cstdint>
#include <string>

#include "shell/DayNumber.h"
#include "shell/SecretKeys.h"
#include "types/TLinkKeeperCfg.h"

namespace lk {

class TTheRegIniFile;

// Key path of the four sections "Settings", "DynDNS.org", "Textflare" and "Proxy".
inline constexpr const char* kSettingsPath = "\\Software\\Velmora Software\\LinkKeeper\\";
// Key path of the section "Hostnames".
inline constexpr const char* kHostnamePath = "\\Software\\Velmora Software\\LinkKeeper\\DynDNS.org";
inline constexpr const char* kHostnameSection = "Hostnames";

// Colour scheme when none is stored. Linux counts as the NT family, version 6 or
// later, where the plain scheme 0 is the default.
uint8_t DefaultProgramStyle();

// What a store without any of the program's values loads as.
TLinkKeeperCfg DefaultConfig(double now);

// Fills the record from the store; missing or unreadable values give their defaults,
// LastUpdate defaults to now (so a first start does not count as overdue).
TLinkKeeperCfg LoadConfig(TTheRegIniFile& store, const SecretKeys& keys,
                          double now = NowAsDayNumber());

// Writes the whole record. The host names replace the "Hostnames" key as a whole.
void SaveConfig(TTheRegIniFile& store, const SecretKeys& keys, TLinkKeeperCfg& cfg);

// Takes the provider login the user asked to remember into cfg and writes only that pair.
void SaveProviderLogin(TTheRegIniFile& store, const SecretKeys& keys, TLinkKeeperCfg& cfg,
                       const std::string& provider_user_name, const std::string& provider_password);

// The host names in the order the store lists their values (the names are not sorted).
TStringArray ReadHostnames(TTheRegIniFile& store);
// Deletes the "Hostnames" key and writes the names as values "0", "1", ...; with no
// names the key stays absent.
void WriteHostnames(TTheRegIniFile& store, const TStringArray& hostnames);

}  // namespace lk
