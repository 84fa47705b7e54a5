/*
 * Builds the default configuration, then loads and saves all of it through the ConfigField table,
 * plus a host-name list stored as separate numbered values. Loading starts from the defaults so
 * that each read falls back on them. Saving wraps every write in one TTheRegIniFile::Batch. Each
 * helper leaves the store's Area and Section at the last value it touched, so a later user of the
 * store must set them again.
 */
#include "shell/LinkKeeperConfig.h"

#include <string_view>
#include <vector>

#include "shell/ConfigField.h"
#include "shell/TTheRegIniFile.h"

namespace lk {
namespace {

// "Settings" is written in another order than it is read; the other sections are
// written in their reading order.
constexpr std::string_view kSettingsWriteOrder[] = {
    "ProgramStyle",
    "LastUpdate",
    "LastUploadedIP",
    "Language",
    "RouterName",
    "RouterIP",
    "Username",
    "OnlineSoundFileName",
    "OfflineSoundFileName",
    "ProgramFileName",
    "RouterPassword",
    "RefreshInterval",
    "TraceModus",
    "IsClient",
    "IsServer",
    "LANComputerName",
    "ServerPort",
    "ClientPort",
    "ProviderLoginUserName",
    "ProviderLoginPassword",
};

// Filters the whole table by exact, case-sensitive section name, so fields are read in table
// order.
void ReadSection(TTheRegIniFile& store, const SecretKeys& keys, std::string_view section,
                 TLinkKeeperCfg& cfg) {
  for (const ConfigField& f : ConfigFields()) {
    if (section == f.section) ReadConfigField(store, keys, f, cfg);
  }
}

void WriteSection(TTheRegIniFile& store, const SecretKeys& keys, std::string_view section,
                  TLinkKeeperCfg& cfg) {
  for (const ConfigField& f : ConfigFields()) {
    if (section == f.section) WriteConfigField(store, keys, f, cfg);
  }
}

// The lookup result is dereferenced as is, so each name passed here must be a Settings entry of
// the table.
void WriteNamed(TTheRegIniFile& store, const SecretKeys& keys, std::string_view name,
                TLinkKeeperCfg& cfg) {
  WriteConfigField(store, keys, *FindConfigField("Settings", name), cfg);
}

}  // namespace

uint8_t DefaultProgramStyle() { return 0; }

TLinkKeeperCfg DefaultConfig(double now) {
  TLinkKeeperCfg cfg;
  cfg.ProgramStyle = DefaultProgramStyle();
  cfg.LastUpdate = now;
  cfg.Language = "Deutsch";
  cfg.RouterIP = "192.168.0.1";
  cfg.RefreshInterval = 30000;
  cfg.ServerPort = 47220;
  cfg.ClientPort = 47220;
  cfg.SMS.SMSText = "Die neue IP-Adresse lautet %IP%.";
  cfg.Proxy.ProxyPort = 80;
  return cfg;
}

TLinkKeeperCfg LoadConfig(TTheRegIniFile& store, const SecretKeys& keys, double now) {
  // Each read takes the field's current value as its default.
  TLinkKeeperCfg cfg = DefaultConfig(now);
  ReadSection(store, keys, "Settings", cfg);
  ReadSection(store, keys, "DynDNS.org", cfg);
  // Host names are read right after their section's values, the same place SaveConfig writes them.
  cfg.DynDNS.Hostnames = ReadHostnames(store);
  ReadSection(store, keys, "Textflare", cfg);
  ReadSection(store, keys, "Proxy", cfg);
  return cfg;
}

void SaveConfig(TTheRegIniFile& store, const SecretKeys& keys, TLinkKeeperCfg& cfg) {
  // One rewrite of the settings file instead of one per value.
  TTheRegIniFile::Batch batch(store);
  // The write-order list replaces the table order for Settings only.
  for (std::string_view name : kSettingsWriteOrder) WriteNamed(store, keys, name, cfg);
  WriteSection(store, keys, "DynDNS.org", cfg);
  WriteHostnames(store, cfg.DynDNS.Hostnames);
  WriteSection(store, keys, "Textflare", cfg);
  WriteSection(store, keys, "Proxy", cfg);
}

void SaveProviderLogin(TTheRegIniFile& store, const SecretKeys& keys, TLinkKeeperCfg& cfg,
                       const std::string& provider_user_name,
                       const std::string& provider_password) {
  cfg.ProviderLoginUserName = provider_user_name;
  cfg.ProviderLoginPassword = provider_password;
  // Only the two provider-login values are rewritten, within one batch.
  TTheRegIniFile::Batch batch(store);
  WriteNamed(store, keys, "ProviderLoginUserName", cfg);
  WriteNamed(store, keys, "ProviderLoginPassword", cfg);
}

TStringArray ReadHostnames(TTheRegIniFile& store) {
  store.Area = kHostnamePath;
  store.Section = kHostnameSection;
  std::vector<std::string> names;
  store.ReadValueNames(names);
  TStringArray hostnames;
  hostnames.reserve(names.size());
  // Values are collected in the order ReadValueNames returns the names; a name is used only to
  // look up its value.
  for (const std::string& name : names) hostnames.push_back(store.ReadString(name, ""));
  return hostnames;
}

void WriteHostnames(TTheRegIniFile& store, const TStringArray& hostnames) {
  store.Area = kHostnamePath;
  store.Section = kHostnameSection;
  // The section is erased first, so a shorter list leaves no old values behind. The values are
  // then named "0", "1", "2"… by index.
  store.EraseSection(true);
  for (size_t i = 0; i < hostnames.size(); ++i) store.WriteString(std::to_string(i), hostnames[i]);
}

}  // namespace lk
