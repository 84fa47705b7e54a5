#pragma once
// The three key texts of the stored-secret cipher. Built-in defaults, each of which a
// private file $XDG_CONFIG_HOME/LinkKeeper/keys.ini may replace:
//
//   [Keys]
//   RouterSecretKey=...    router and provider passwords
//   AccountSecretKey=...   DynDNS.org and SMS gateway passwords
//   ProxySecretKey=...     proxy password
//
// The file counts only when it is a regular file owned by the user and neither readable
// nor writable by group or others (mode 0600 or 0400). Values are taken as the file's
// bytes; quotes keep leading or trailing blanks; an empty entry keeps the default.
// Changing a key makes the passwords stored with the old one read as empty.
#include <filesystem>
#include <string>

namespace lk {

struct SecretKeys {
  std::string RouterSecretKey;
  std::string AccountSecretKey;
  std::string ProxySecretKey;

  bool operator==(const SecretKeys&) const = default;

  static SecretKeys Defaults();
  // $XDG_CONFIG_HOME/LinkKeeper/keys.ini
  static std::filesystem::path DefaultFile();
  // The defaults, overridden by the entries of file when it is private. When the file
  // exists but is not used, *note (if given) says why; otherwise it is left empty.
  static SecretKeys Load(const std::filesystem::path& file, std::string* note = nullptr);
  static SecretKeys Load(std::string* note = nullptr) { return Load(DefaultFile(), note); }
};

}  // namespace lk
