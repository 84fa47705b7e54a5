#pragma once
// Where the program finds its own files and the user's settings.
#include <filesystem>

namespace lk::paths {

// Folder of the running executable (from /proc/self/exe), ending in a separator.
std::filesystem::path AppDir();

// $XDG_CONFIG_HOME, or ~/.config when unset or not absolute.
std::filesystem::path ConfigHome();

// The program's own settings folder: ConfigHome()/LinkKeeper. Not created here.
std::filesystem::path ConfigDir();

// $XDG_RUNTIME_DIR; when unset, a private (0700) folder /tmp/linkkeeper-<uid>,
// created on first use.
std::filesystem::path RuntimeDir();

// Makes a folder (and its parents) with the given mode for the last part.
bool EnsureDir(const std::filesystem::path& dir, unsigned mode = 0700);

}  // namespace lk::paths
