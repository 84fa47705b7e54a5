#pragma once
// Where the program finds its own files and the user's settings.
#include <filesystem>

namespace lk::paths {

// The running executable (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path ExecutablePath();

// Folder of the running executable, ending in a separator; the working folder when the
// executable cannot be read.
std::filesystem::path AppDir();

// $XDG_CONFIG_HOME, or ~/.config when unset or not absolute.
std::filesystem::path ConfigHome();

// $XDG_DATA_HOME, or ~/.local/share when unset or not absolute.
std::filesystem::path DataHome();

// The program's own settings folder: ConfigHome()/LinkKeeper. Not created here.
std::filesystem::path ConfigDir();

// $XDG_RUNTIME_DIR; when unset, a private (0700) folder /tmp/linkkeeper-<uid>,
// created on first use.
std::filesystem::path RuntimeDir();

// Makes a folder (and its parents) with the given mode for the last part.
bool EnsureDir(const std::filesystem::path& dir, unsigned mode = 0700);

}  // namespace lk::paths
