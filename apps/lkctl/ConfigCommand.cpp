// lkctl config show|set: the program's settings as the desktop program loads them.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "TerminalText.h"
#include "platform/Ansi.h"
#include "platform/Registry.h"
#include "shell/ConfigField.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"

namespace lkctl {
namespace {

// The section names that Set accepts, compared without regard to case. Hostnames has no
// ConfigField lookup here, so Set hands it to SetHostname.
constexpr const char* kSections[] = {"Settings", "DynDNS.org", "Hostnames", "Textflare", "Proxy"};

// Prints the message on stderr and throws CLI::RuntimeError carrying code. The command's exit
// status is then 2 for wrong input, the default, or 1 for a failed write.
[[noreturn]] void Fail(const std::string& message, int code = 2) {
  std::cerr << "lkctl config: " << message << "\n";
  throw CLI::RuntimeError(code);
}

// A note from loading the keys is only a warning on stderr; the command carries on with the keys
// it got.
lk::SecretKeys LoadKeys() {
  std::string note;
  lk::SecretKeys keys = lk::SecretKeys::Load(&note);
  if (!note.empty()) std::cerr << "lkctl config: warning: " << note << "\n";
  return keys;
}


// Builds "SECTION.NAME = VALUE" with control characters made printable. A Date field also gets its
// local date in parentheses when DayNumberToText gives any text. Date fields are read as double
// through field.ref.
std::string ShowLine(const lk::ConfigField& field, lk::TLinkKeeperCfg& cfg) {
  std::string line = std::string(field.section) + "." + field.name + " = " +
                     Printable(lk::ShowConfigValue(field, cfg));
  if (field.kind == lk::ConfigKind::Date) {
    const std::string date = lk::DayNumberToText(*std::get<double*>(field.ref(cfg)));
    if (!date.empty()) line += " (" + date + ")";
  }
  return line;
}

// Matches the section exactly and case-sensitively, and prints the fields in ConfigFields order.
void PrintSection(const char* section, lk::TLinkKeeperCfg& cfg) {
  for (const lk::ConfigField& f : lk::ConfigFields()) {
    if (std::string_view(section) == f.section) std::cout << ShowLine(f, cfg) << "\n";
  }
}

// One line per host name with its index, or a single "(none)" line when the list is empty.
void PrintHostnames(const lk::TStringArray& hostnames) {
  if (hostnames.empty()) std::cout << lk::kHostnameSection << " = (none)\n";
  for (size_t i = 0; i < hostnames.size(); ++i) {
    std::cout << lk::kHostnameSection << "." << i << " = " << Printable(hostnames[i]) << "\n";
  }
}

// Loads the whole configuration, defaults included, and prints it in a fixed order with the host
// names right after DynDNS.org.
void Show() {
  lk::Registry registry(lk::Registry::DefaultFile());
  lk::TTheRegIniFile store(registry);
  const lk::SecretKeys keys = LoadKeys();
  lk::TLinkKeeperCfg cfg = lk::LoadConfig(store, keys, lk::NowAsDayNumber());
  PrintSection("Settings", cfg);
  PrintSection("DynDNS.org", cfg);
  PrintHostnames(cfg.DynDNS.Hostnames);
  PrintSection("Textflare", cfg);
  PrintSection("Proxy", cfg);
}

// Joins the field names of section, matched without regard to case, with ", " for the error
// message.
std::string FieldNames(const std::string& section) {
  std::string names;
  for (const lk::ConfigField& f : lk::ConfigFields()) {
    if (lk::ansi::SameText(f.section, section))
      names += (names.empty() ? "" : ", ") + std::string(f.name);
  }
  return names;
}

// The core keeps Windows-1252 text; a character it cannot hold is refused rather than
// stored as '?' (a password would silently change).
std::string ToCoreText(const std::string& utf8) {
  // Round trip: converting back must give the input unchanged, otherwise some character was lost
  // in the conversion.
  std::string text = lk::ansi::FromUtf8(utf8);
  if (lk::ansi::ToUtf8(text) != utf8) {
    Fail("the value holds characters that Windows-1252 cannot represent");
  }
  return text;
}

// NAME is an index from 0 to the count. With two host names, "1" replaces the second, "2" appends
// a third, "" removes nothing and "5" fails.
void SetHostname(lk::TTheRegIniFile& store, const std::string& index_text,
                 const std::string& value) {
  lk::TStringArray hostnames = lk::ReadHostnames(store);
  size_t index = 0;
  const char* end = index_text.data() + index_text.size();
  // from_chars accepts decimal digits only, so a sign fails. ptr != end catches trailing text such
  // as "1x".
  const auto [ptr, ec] = std::from_chars(index_text.data(), end, index);
  if (index_text.empty() || ec != std::errc() || ptr != end || index > hostnames.size()) {
    Fail("host name index must be 0.." + std::to_string(hostnames.size()) + ", not \"" +
         index_text + "\"");
  }
  // Lower-cased before the duplicate check, so names that differ only in case count as the same
  // name.
  const std::string name = lk::ansi::LowerCase(value);
  if (name.empty()) {
    // Removing needs an existing entry; the index equal to the count names none.
    if (index == hostnames.size()) Fail("there is no host name " + index_text + " to remove");
    hostnames.erase(hostnames.begin() + static_cast<std::ptrdiff_t>(index));
  } else {
    for (size_t i = 0; i < hostnames.size(); ++i) {
      // The entry being replaced is skipped, so setting a host name to its own value is not a
      // duplicate.
      if (i != index && hostnames[i] == name) {
        Fail("host name \"" + Printable(name) + "\" is already entry " + std::to_string(i));
      }
    }
    if (index == hostnames.size()) {
      hostnames.push_back(name);
    } else {
      hostnames[index] = name;
    }
  }
  // The whole list is written back, and the error code is checked only after the write.
  lk::WriteHostnames(store, hostnames);
  if (store.ErrorCode() != 0) Fail("could not write the settings file", 1);
  PrintHostnames(hostnames);
}

// value_arg is null when VALUE was left off the command line, and only then is a password read
// from stdin.
void Set(const std::string& section, const std::string& name, const std::string* value_arg) {
  bool known_section = false;
  // Any entry of kSections, in any case, makes the section known.
  for (const char* s : kSections) known_section = known_section || lk::ansi::SameText(s, section);
  if (!known_section) {
    Fail("unknown section \"" + section +
         "\"; the sections are Settings, DynDNS.org, Hostnames, Textflare, Proxy");
  }
  const bool hostnames = lk::ansi::SameText(section, lk::kHostnameSection);
  // For Hostnames, NAME is an index, so no field is looked up.
  const lk::ConfigField* field = hostnames ? nullptr : lk::FindConfigField(section, name);
  if (!hostnames && !field) {
    Fail("section \"" + section + "\" has no value \"" + name + "\"; its values are " +
         FieldNames(section));
  }

  std::string utf8;
  if (value_arg) {
    utf8 = *value_arg;
  } else if (field && field->kind == lk::ConfigKind::Secret) {
    // Kept off the command line, where other users and the shell history would see it.
    if (!std::getline(std::cin, utf8) && !std::cin.eof()) Fail("cannot read the password");
    // Drops a trailing CR, so a password file with CR LF line ends does not store the CR as part
    // of the password.
    if (!utf8.empty() && utf8.back() == '\r') utf8.pop_back();
  } else {
    Fail("VALUE is missing (only a password may be read from standard input)");
  }
  // Converted before the store is opened, so a refused value leaves the file untouched.
  const std::string value = ToCoreText(utf8);

  lk::Registry registry(lk::Registry::DefaultFile());
  lk::TTheRegIniFile store(registry);
  if (hostnames) return SetHostname(store, name, value);

  // Parsing into a fresh default configuration is enough, because only this field's member is
  // written. now lets a value such as "now" for LastUpdate be turned into a day number.
  const double now = lk::NowAsDayNumber();
  lk::TLinkKeeperCfg cfg = lk::DefaultConfig(now);
  std::string error;
  if (!lk::ParseConfigValue(*field, value, cfg, error, now)) {
    Fail(std::string(field->section) + "." + field->name + ": " + lk::ansi::ToUtf8(error));
  }
  // Only this one value is written, so nothing else in the file changes.
  lk::WriteConfigField(store, LoadKeys(), *field, cfg);
  // Exit status 1 for a failed write, which keeps it apart from the 2 given for wrong input.
  if (store.ErrorCode() != 0) Fail("could not write " + registry.File().string(), 1);
  // Echoes the stored value in the same form config show prints it.
  std::cout << ShowLine(*field, cfg) << "\n";
}

}  // namespace

void RegisterConfigCommands(CLI::App& app) {
  CLI::App* config = app.add_subcommand(
      "config", "Show or change the settings (file $XDG_CONFIG_HOME/LinkKeeper/user.reg)");
  // Exactly one of show or set must follow "config".
  config->require_subcommand(1);
  config->footer(
      "Passwords are stored encrypted. The cipher keys are built in; a private file\n"
      "$XDG_CONFIG_HOME/LinkKeeper/keys.ini (mode 0600 or 0400) may replace them in a section\n"
      "[Keys] with RouterSecretKey=, AccountSecretKey= and ProxySecretKey=. Passwords\n"
      "stored under another key read as empty.");

  CLI::App* show = config->add_subcommand("show", "Print the settings as the program loads them");
  show->footer(
      "One value per line (UTF-8) as SECTION.NAME = VALUE, with the defaults for values\n"
      "not stored. Booleans print as 1/0, LastUpdate as its day number (days since\n"
      "1899-12-30) with the local date and time. A password prints as *** when one is\n"
      "set and as nothing when it is empty; the password itself is never printed.\n"
      "Host names print as Hostnames.0, Hostnames.1, ... or Hostnames = (none).\n"
      "Control characters in values print as \\xNN.");
  show->callback([] { Show(); });

  // The bound strings live on the heap so they outlive this function; the set callback captures
  // the shared pointers by copy.
  auto section = std::make_shared<std::string>();
  auto name = std::make_shared<std::string>();
  auto value = std::make_shared<std::string>();
  CLI::App* set = config->add_subcommand("set", "Change one stored value");
  set->add_option("SECTION", *section,
                  "Settings, DynDNS.org, Hostnames, Textflare or Proxy (any case)")
      ->required();
  set->add_option("NAME", *name,
                  "the value's name as config show prints it (any case); for "
                  "Hostnames the index")
      ->required();
  // The option is kept so the callback can tell an absent VALUE from an empty one. An empty VALUE
  // removes a host name, while an absent one reads a password from stdin.
  CLI::Option* value_opt = set->add_option("VALUE", *value,
                                           "the new value; may be left out for a password, which "
                                           "is then read as one line from standard input");
  set->footer(
      "Only the named value is written; everything else in the file stays as it is.\n"
      "Values are checked by type: integers as 32-bit decimal numbers, ProgramStyle and\n"
      "AccountType from 0 to 255, booleans as 1/0, true/false or yes/no (stored as 1/0),\n"
      "LastUpdate as a day number (e.g. 45292.5) or \"now\". Passwords (RouterPassword,\n"
      "ProviderLoginPassword, DynDNS.org/Textflare Password, ProxyPassword) are stored\n"
      "encrypted with their own key.\n"
      "Hostnames: NAME is an index; an index below the count replaces that host name, the\n"
      "count itself appends one, an empty VALUE removes it (later ones move up). Host\n"
      "names are stored in lower case, each once.\n"
      "Examples:\n"
      "  lkctl config set Settings RouterIP 192.168.178.1\n"
      "  lkctl config set Settings TraceModus yes\n"
      "  lkctl config set Settings RouterPassword < file-with-password\n"
      "  lkctl config set Hostnames 0 myhost.dyndns.org");
  // count() is zero only when VALUE was not given, and then Set gets nullptr.
  set->callback([=] { Set(*section, *name, value_opt->count() ? value.get() : nullptr); });
}

}  // namespace lkctl
