#pragma once
// One value of the configuration: where it lives in the settings store, how it is
// stored, and which field of TLinkKeeperCfg it backs. Load, save, and lkctl's
// config show/set all go through this table, so types and encryption are defined once.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "shell/SecretKeys.h"
#include "types/TLinkKeeperCfg.h"

namespace lk {

class TTheRegIniFile;

enum class ConfigKind {
  String,   // the text itself
  Integer,  // 32-bit decimal text
  Byte,     // decimal text; the field keeps the low byte
  Boolean,  // "1" / "0"
  Date,     // day number with five decimals
  Secret,   // binary value made by the stored-secret cipher
};

enum class SecretRole { None, Router, Account, Proxy };

using ConfigRef = std::variant<std::string*, int32_t*, uint8_t*, bool*, double*>;

struct ConfigField {
  const char* section;  // sub-key of the settings path: "Settings", "DynDNS.org", ...
  const char* name;     // value name
  ConfigKind kind;
  SecretRole role;  // the cipher key of a Secret
  ConfigRef (*ref)(TLinkKeeperCfg&);
};

// Every value of the four sections, section by section, each in the order it is read.
std::span<const ConfigField> ConfigFields();

// The field by section and value name (compared without regard to case), or nullptr.
const ConfigField* FindConfigField(std::string_view section, std::string_view name);

// The cipher key text of a Secret field.
const std::string& SecretKeyOf(const ConfigField& field, const SecretKeys& keys);

// Reads the value into cfg; the field's current value is the default (a Secret's
// default is empty). Sets the store's Area and Section.
void ReadConfigField(TTheRegIniFile& store, const SecretKeys& keys, const ConfigField& field,
                     TLinkKeeperCfg& cfg);
// Writes the field's value with its stored type; a Secret is always written encrypted.
void WriteConfigField(TTheRegIniFile& store, const SecretKeys& keys, const ConfigField& field,
                      TLinkKeeperCfg& cfg);

// The value as shown to the user (Windows-1252): a non-empty Secret as "***", an empty
// one as "", a date as its stored day number.
std::string ShowConfigValue(const ConfigField& field, TLinkKeeperCfg& cfg);

// Sets the field from a user's text (Windows-1252): integers as 32-bit decimal text,
// bytes 0..255, booleans 1/0/true/false/yes/no, dates as a day number or "now". On a
// text that does not fit, returns false with the reason in error and leaves cfg as is.
bool ParseConfigValue(const ConfigField& field, std::string_view text, TLinkKeeperCfg& cfg,
                      std::string& error, double now);

}  // namespace lk
