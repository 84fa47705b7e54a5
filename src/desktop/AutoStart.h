#pragma once
// Start with the desktop session: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/LinkKeeper.desktop, whose Exec= line holds the start
// command. The entry counts as ours only when that command names this program (letter
// case ignored), so an entry of another copy is neither reported as on nor removed.
// program: the program file to use instead of the running one (tests).
#include <filesystem>
#include <optional>
#include <string>

namespace lk {

// The entry's file.
std::filesystem::path AutoStartFile();

// The Exec= value for the program, as it stands in the desktop file (UTF-8): the
// absolute path, quoted and escaped by the Desktop Entry rules when it holds a blank or
// another reserved character. Empty when the program path is unknown or cannot be
// written as a command (control characters).
std::string AutoStartCommand(const std::optional<std::filesystem::path>& program = std::nullopt);

// True when the entry exists, is not switched off (Hidden=true,
// X-GNOME-Autostart-enabled=false), and its Exec= equals AutoStartCommand ignoring case.
bool IsAutoStartEnabled(const std::optional<std::filesystem::path>& program = std::nullopt);

// On: writes the entry (atomically, the folder created when missing). Off: removes the
// entry if it is ours. A write or removal that fails shows rsCantWriteToRegistry or
// rsCantDeleteValueFromRegistry with the error number; a folder that cannot be made is
// passed over silently. Returns whether the entry now is as asked (another copy's
// entry left alone counts as off).
bool SetAutoStart(bool on, const std::optional<std::filesystem::path>& program = std::nullopt);

}  // namespace lk
