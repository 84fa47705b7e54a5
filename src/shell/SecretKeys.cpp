/*
 * Builds the three key texts from built-in values and lets a private keys.ini override each one. A
 * file that exists but fails the type, owner or permission test is skipped with a note; a missing
 * file is skipped silently.
 */
#include "shell/SecretKeys.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "shell/TTheIniFile.h"

namespace lk {
namespace {

constexpr const char* kProductName = "LinkKeeper";
constexpr unsigned long kRouterKeyNumber = 73514962;

// Twenty letters and digits.
constexpr const char* kAccountKey = "vR8kQ2mXz5LpT9wN3bHc";

// Sixty-four printable Latin-1 characters (Windows-1252 bytes).
constexpr const char* kProxyKey =
    "Kq#7\xA7"
    "zP!m2@Vx$9\xE6"
    "Lr%4^Tn&8*Wb(1)\xD8"
    "Yc_5+Hd=3~Js{6}Fg[0]\xB5"
    "Qe;-:<Ua>?\xF1";

// Example: a mode of 0100640 prints as "0640"; only the permission and special bits are kept.
std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

SecretKeys SecretKeys::Defaults() {
  SecretKeys keys;
  // The router key joins the product name and the decimal digits of kRouterKeyNumber.
  keys.RouterSecretKey = std::string(kProductName) + std::to_string(kRouterKeyNumber);
  keys.AccountSecretKey = kAccountKey;
  keys.ProxySecretKey = kProxyKey;
  return keys;
}

std::filesystem::path SecretKeys::DefaultFile() { return paths::ConfigDir() / "keys.ini"; }

SecretKeys SecretKeys::Load(const std::filesystem::path& file, std::string* note) {
  SecretKeys keys = Defaults();
  if (note) note->clear();

  struct stat st {};
  // A failed stat, most often because there is no such file, returns the defaults and leaves note
  // empty.
  if (::stat(file.c_str(), &st) != 0) return keys;  // no file: the built-in keys
  // The note names the file and the reason. The keys returned are still the defaults, since no
  // entry has been read yet.
  auto ignore = [&](const std::string& why) {
    if (note) *note = file.string() + " ignored: " + why;
    return keys;
  };
  if (!S_ISREG(st.st_mode)) return ignore("not a regular file");
  if (st.st_uid != ::geteuid()) return ignore("not owned by the user");
  // Any group or other bit refuses the file: 0600 and 0400 pass, 0640 does not.
  if ((st.st_mode & 077) != 0) {
    return ignore("group or others have access (mode " + OctalMode(st.st_mode) +
                  "); make it private with chmod 600");
  }

  TTheIniFile ini;
  ini.IniLocation = loUser;
  ini.SetIniFileName(ansi::FromPath(file));
  ini.SetOpen(true);
  if (!ini.Open() || ini.ErrorCode() != 0) return ignore("cannot be read");
  ini.Section = "Keys";
  // An empty value or a read error keeps the key already in place.
  auto take = [&](const char* name, std::string& key) {
    std::string value = ini.ReadString(name, "");
    if (ini.ErrorCode() == 0 && !value.empty()) key = std::move(value);
  };
  take("RouterSecretKey", keys.RouterSecretKey);
  take("AccountSecretKey", keys.AccountSecretKey);
  take("ProxySecretKey", keys.ProxySecretKey);
  return keys;
}

}  // namespace lk
