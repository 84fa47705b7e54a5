/*
 * Keeps one table that ties each stored configuration value to its section, name, stored kind,
 * cipher role and an accessor returning a pointer to the matching TLinkKeeperCfg member. Read,
 * write, display and parse each switch on the entry's kind and reach the member through As. Read
 * and write first point the store's Area and Section at the field's place, so after a call the
 * store is left at that field's location.
 */
#include "shell/ConfigField.h"

#include <array>
#include <charconv>
#include <cmath>

#include "platform/Ansi.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretCipher.h"
#include "shell/TTheRegIniFile.h"

namespace lk {
namespace {

// Each accessor is a captureless lambda, so it converts to the plain function pointer ConfigField
// holds. The member's pointer type picks the ConfigRef alternative that As must later ask for.
#define LK_FIELD(member) [](TLinkKeeperCfg& c) -> ConfigRef { return &c.member; }

constexpr SecretRole kNoKey = SecretRole::None;
using K = ConfigKind;

// Section by section, each in the order LoadConfig reads it.
const std::array<ConfigField, 39> kFields = {{
    {"Settings", "ProgramStyle", K::Byte, kNoKey, LK_FIELD(ProgramStyle)},
    {"Settings", "LastUpdate", K::Date, kNoKey, LK_FIELD(LastUpdate)},
    {"Settings", "Language", K::String, kNoKey, LK_FIELD(Language)},
    {"Settings", "LastUploadedIP", K::String, kNoKey, LK_FIELD(LastUploadedIP)},
    {"Settings", "RouterName", K::String, kNoKey, LK_FIELD(RouterName)},
    {"Settings", "RouterIP", K::String, kNoKey, LK_FIELD(RouterIP)},
    {"Settings", "Username", K::String, kNoKey, LK_FIELD(Username)},
    {"Settings", "RefreshInterval", K::Integer, kNoKey, LK_FIELD(RefreshInterval)},
    {"Settings", "TraceModus", K::Boolean, kNoKey, LK_FIELD(TraceModus)},
    {"Settings", "OnlineSoundFileName", K::String, kNoKey, LK_FIELD(OnlineSoundFileName)},
    {"Settings", "OfflineSoundFileName", K::String, kNoKey, LK_FIELD(OfflineSoundFileName)},
    {"Settings", "ProgramFileName", K::String, kNoKey, LK_FIELD(ProgramFileName)},
    {"Settings", "IsClient", K::Boolean, kNoKey, LK_FIELD(IsClient)},
    {"Settings", "IsServer", K::Boolean, kNoKey, LK_FIELD(IsServer)},
    {"Settings", "LANComputerName", K::String, kNoKey, LK_FIELD(LANComputerName)},
    {"Settings", "ServerPort", K::Integer, kNoKey, LK_FIELD(ServerPort)},
    {"Settings", "ClientPort", K::Integer, kNoKey, LK_FIELD(ClientPort)},
    {"Settings", "RouterPassword", K::Secret, SecretRole::Router, LK_FIELD(RouterPassword)},
    {"Settings", "ProviderLoginUserName", K::String, kNoKey, LK_FIELD(ProviderLoginUserName)},
    {"Settings", "ProviderLoginPassword", K::Secret, SecretRole::Router,
     LK_FIELD(ProviderLoginPassword)},
    {"DynDNS.org", "Active", K::Boolean, kNoKey, LK_FIELD(DynDNS.Active)},
    {"DynDNS.org", "AccountType", K::Byte, kNoKey, LK_FIELD(DynDNS.AccountType)},
    {"DynDNS.org", "Wildcards", K::Boolean, kNoKey, LK_FIELD(DynDNS.Wildcards)},
    {"DynDNS.org", "Username", K::String, kNoKey, LK_FIELD(DynDNS.Username)},
    {"DynDNS.org", "MX", K::String, kNoKey, LK_FIELD(DynDNS.MX)},
    {"DynDNS.org", "Password", K::Secret, SecretRole::Account, LK_FIELD(DynDNS.Password)},
    {"DynDNS.org", "UpdateURL", K::String, kNoKey, LK_FIELD(DynDNS.UpdateURL)},
    {"Textflare", "SendSMS", K::Boolean, kNoKey, LK_FIELD(SMS.SendSMS)},
    {"Textflare", "HTTPS", K::Boolean, kNoKey, LK_FIELD(SMS.HTTPS)},
    {"Textflare", "SMSText", K::String, kNoKey, LK_FIELD(SMS.SMSText)},
    {"Textflare", "SMSTo", K::String, kNoKey, LK_FIELD(SMS.SMSTo)},
    {"Textflare", "Username", K::String, kNoKey, LK_FIELD(SMS.Username)},
    {"Textflare", "WithSenderAddress", K::Boolean, kNoKey, LK_FIELD(SMS.WithSenderAddress)},
    {"Textflare", "Password", K::Secret, SecretRole::Account, LK_FIELD(SMS.Password)},
    {"Textflare", "GatewayURL", K::String, kNoKey, LK_FIELD(SMS.GatewayURL)},
    {"Proxy", "ProxyUserName", K::String, kNoKey, LK_FIELD(Proxy.ProxyUserName)},
    {"Proxy", "ProxyServer", K::String, kNoKey, LK_FIELD(Proxy.ProxyServer)},
    {"Proxy", "ProxyPort", K::Integer, kNoKey, LK_FIELD(Proxy.ProxyPort)},
    {"Proxy", "ProxyPassword", K::Secret, SecretRole::Proxy, LK_FIELD(Proxy.ProxyPassword)},
}};

#undef LK_FIELD

// The kind cases below choose T to match the alternative the accessor yields. A mismatch makes
// std::get throw std::bad_variant_access.
template <typename T>
T& As(const ConfigField& field, TLinkKeeperCfg& cfg) {
  return *std::get<T*>(field.ref(cfg));
}

// Every field sits under the same settings path; only the sub-key changes with the section.
void Locate(TTheRegIniFile& store, const ConfigField& field) {
  store.Area = kSettingsPath;
  store.Section = field.section;
}

// Accepts only text that is wholly a base-10 int32_t. "12" passes; "12a" stops at 'a', " 12" and
// "+12" fail at the first character, "3000000000" overflows, and an empty text fails.
bool ParseInt(std::string_view text, int32_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

std::span<const ConfigField> ConfigFields() { return kFields; }

// Linear search with ansi::SameText on both parts, so "settings"/"routerip" finds the same entry
// as "Settings"/"RouterIP". The section tells apart the Username of the three sections that have
// one.
const ConfigField* FindConfigField(std::string_view section, std::string_view name) {
  for (const ConfigField& f : kFields) {
    if (ansi::SameText(f.section, section) && ansi::SameText(f.name, name)) return &f;
  }
  return nullptr;
}

// Router fields and any field without a role fall through to the router key, so every field gets a
// valid reference.
const std::string& SecretKeyOf(const ConfigField& field, const SecretKeys& keys) {
  switch (field.role) {
    case SecretRole::Account:
      return keys.AccountSecretKey;
    case SecretRole::Proxy:
      return keys.ProxySecretKey;
    case SecretRole::Router:
    case SecretRole::None:
      break;
  }
  return keys.RouterSecretKey;
}

void ReadConfigField(TTheRegIniFile& store, const SecretKeys& keys, const ConfigField& field,
                     TLinkKeeperCfg& cfg) {
  Locate(store, field);
  switch (field.kind) {
    case K::String: {
      auto& v = As<std::string>(field, cfg);
      // The member's current value is the default, so a value missing from the store keeps what
      // the caller put there before.
      v = store.ReadString(field.name, v);
      break;
    }
    case K::Integer: {
      auto& v = As<int32_t>(field, cfg);
      v = store.ReadInteger(field.name, v);
      break;
    }
    case K::Byte: {
      auto& v = As<uint8_t>(field, cfg);
      // Only the low byte of the stored integer is kept, e.g. 300 becomes 44.
      v = static_cast<uint8_t>(store.ReadInteger(field.name, v) & 0xFF);
      break;
    }
    case K::Boolean: {
      auto& v = As<bool>(field, cfg);
      v = store.ReadBool(field.name, v);
      break;
    }
    case K::Date: {
      auto& v = As<double>(field, cfg);
      v = store.ReadDate(field.name, v);
      break;
    }
    case K::Secret: {
      auto& v = As<std::string>(field, cfg);
      std::string stream;
      store.ReadBinary(field.name, stream);
      // When the store reports an error after the binary read, the secret becomes empty instead of
      // being decrypted.
      v = store.ErrorCode() == 0 ? DecryptSecret(stream, SecretKeyOf(field, keys)) : "";
      break;
    }
  }
}

void WriteConfigField(TTheRegIniFile& store, const SecretKeys& keys, const ConfigField& field,
                      TLinkKeeperCfg& cfg) {
  Locate(store, field);
  switch (field.kind) {
    case K::String:
      store.WriteString(field.name, As<std::string>(field, cfg));
      break;
    case K::Integer:
      store.WriteInteger(field.name, As<int32_t>(field, cfg));
      break;
    case K::Byte:
      // The byte widens to an integer, which matches the integer read on load.
      store.WriteInteger(field.name, As<uint8_t>(field, cfg));
      break;
    case K::Boolean:
      store.WriteBool(field.name, As<bool>(field, cfg));
      break;
    case K::Date:
      store.WriteDate(field.name, As<double>(field, cfg));
      break;
    case K::Secret: {
      // Encrypted with the key of the field's role, the same key ReadConfigField decrypts with.
      std::string stored = EncryptSecret(As<std::string>(field, cfg), SecretKeyOf(field, keys));
      store.WriteBinary(field.name, stored);
      break;
    }
  }
}

std::string ShowConfigValue(const ConfigField& field, TLinkKeeperCfg& cfg) {
  switch (field.kind) {
    case K::String:
      return As<std::string>(field, cfg);
    case K::Integer:
      return std::to_string(As<int32_t>(field, cfg));
    case K::Byte:
      return std::to_string(As<uint8_t>(field, cfg));
    case K::Boolean:
      // Both "1" and "0" are accepted again by ParseConfigValue.
      return As<bool>(field, cfg) ? "1" : "0";
    case K::Date: {
      // Not printf: the decimal separator must not follow the locale.
      char text[400];
      // Fixed notation with five decimals, e.g. 45292.5 shows as "45292.50000". The 400-byte
      // buffer holds even the widest finite double in fixed form.
      const auto r = std::to_chars(text, text + sizeof text, As<double>(field, cfg),
                                   std::chars_format::fixed, 5);
      return r.ec == std::errc() ? std::string(text, r.ptr) : std::string();
    }
    case K::Secret:
      // The secret text itself is never shown; only whether one is set.
      return As<std::string>(field, cfg).empty() ? "" : "***";
  }
  return "";
}

bool ParseConfigValue(const ConfigField& field, std::string_view text, TLinkKeeperCfg& cfg,
                      std::string& error, double now) {
  switch (field.kind) {
    case K::String:
    case K::Secret:
      // A Secret is held in clear in cfg and is only encrypted when WriteConfigField stores it.
      As<std::string>(field, cfg) = std::string(text);
      return true;
    case K::Integer: {
      int32_t v = 0;
      if (!ParseInt(text, v)) {
        error = "not a 32-bit decimal integer: \"" + std::string(text) + "\"";
        return false;
      }
      As<int32_t>(field, cfg) = v;
      return true;
    }
    case K::Byte: {
      int32_t v = 0;
      // Parsed as int32_t first, so "256" or "-1" gets the range message instead of wrapping into
      // a byte.
      if (!ParseInt(text, v) || v < 0 || v > 255) {
        error = "not a whole number from 0 to 255: \"" + std::string(text) + "\"";
        return false;
      }
      As<uint8_t>(field, cfg) = static_cast<uint8_t>(v);
      return true;
    }
    case K::Boolean: {
      // Compared without regard to case, so "TRUE" and "Yes" count as true.
      for (const char* yes : {"1", "true", "yes"}) {
        if (ansi::SameText(text, yes)) {
          As<bool>(field, cfg) = true;
          return true;
        }
      }
      for (const char* no : {"0", "false", "no"}) {
        if (ansi::SameText(text, no)) {
          As<bool>(field, cfg) = false;
          return true;
        }
      }
      error = "not a boolean (1/0, true/false, yes/no): \"" + std::string(text) + "\"";
      return false;
    }
    case K::Date: {
      // "now" takes the caller's time, so this function never reads the clock itself.
      if (ansi::SameText(text, "now")) {
        As<double>(field, cfg) = now;
        return true;
      }
      double v = 0;
      const char* end = text.data() + text.size();
      // chars_format::fixed stops at an exponent, so "1e5" leaves ptr short of end and fails.
      // DayNumberToText returning "" rejects numbers beyond years 1..9999, e.g. 3000000.
      const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
      if (text.empty() || ec != std::errc() || ptr != end || DayNumberToText(v).empty()) {
        error = "not a day number (days since 1899-12-30, e.g. 45292.5) or \"now\": \"" +
                std::string(text) + "\"";
        return false;
      }
      As<double>(field, cfg) = v;
      return true;
    }
  }
  // Reached only for a kind outside the enumerators; the cfg stays unchanged.
  return false;
}

}  // namespace lk
