#pragma once
// Replacing a whole file so that readers see the old or the new content, never a part.
#include <filesystem>
#include <string_view>

namespace lk {

// Writes bytes to a temp file beside file with the given mode, syncs it, renames it over
// file and syncs the folder. Returns 0 or an errno value; on failure file is unchanged
// and no temp file is left.
int WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                    unsigned mode = 0644);

}  // namespace lk
