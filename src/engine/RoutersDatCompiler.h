#pragma once
// Compiles router definitions (text) into a Routers.dat image: the work behind
// `lkctl routers build`, kept here so it can be tested without the command line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

// Definition files larger than this are refused unread.
inline constexpr size_t kMaxDefinitionFileBytes = 16u * 1024u * 1024u;

struct TDefinitionSource {
  std::string Label;  // shown in messages (a file name), Windows-1252
  std::string Text;
};

struct TRoutersDatBuild {
  bool Ok = false;
  std::string Bytes;  // the image, when Ok
  size_t ModelCount = 0;
  // "label:line: message" (Windows-1252); any error means no image.
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
};

// Files and folders to definition files: a folder gives its *.ini files, sorted by
// name. False (reason in error) when an input does not exist.
bool CollectDefinitionFiles(const std::vector<std::filesystem::path>& inputs,
                            std::vector<std::filesystem::path>& files, std::string& error);

// Parses every source in order and writes the image in the given format (258 or
// 259). Models keep the order of the sources and of the models in each source.
TRoutersDatBuild CompileRouterDefinitions(const std::vector<TDefinitionSource>& sources,
                                          uint32_t version);
// The same for files on disk.
TRoutersDatBuild CompileRouterDefinitionFiles(const std::vector<std::filesystem::path>& files,
                                              uint32_t version);

// Writes bytes to a fresh file beside target and renames it over target, so target
// is either untouched or complete.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string& error);

}  // namespace lk
