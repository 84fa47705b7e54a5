/*
 * Builds Routers.dat bytes from definition texts and writes them to disk. CollectDefinitionFiles
 * turns the inputs into a file list, with folders expanded to their .ini files sorted by name.
 * CompileRouterDefinitionFiles reads each file with a size bound and passes the texts to
 * CompileRouterDefinitions. That function parses every source, gathering all errors and warnings
 * instead of stopping at the first bad file, and calls WriteRoutersDat only when no error remains.
 * WriteFileAtomically puts the bytes in place through a temporary file beside the target and a
 * rename.
 */
#include "engine/RoutersDatCompiler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/RouterDefinitionText.h"
#include "engine/RoutersDatReader.h"
#include "engine/RoutersDatWriter.h"
#include "platform/Ansi.h"
#include "platform/TextLines.h"
#include "types/TRouterEntry.h"

namespace lk {
namespace fs = std::filesystem;
namespace {

std::string At(const std::string& label, int line) {
  return line > 0 ? label + ":" + std::to_string(line) : label;
}

}  // namespace

bool CollectDefinitionFiles(const std::vector<fs::path>& inputs, std::vector<fs::path>& files,
                            std::string& error) {
  std::vector<fs::path> result;
  for (const fs::path& input : inputs) {
    std::error_code ec;
    // Folders are read one level deep. Only regular files whose extension is exactly ".ini"
    // (case-sensitive) are taken, sorted by file name so the build order is stable.
    if (fs::is_directory(input, ec)) {
      std::vector<fs::path> found;
      for (const auto& item : fs::directory_iterator(input, ec)) {
        if (item.path().extension() == ".ini" && item.is_regular_file(ec)) {
          found.push_back(item.path());
        }
      }
      if (ec) {
        error = ansi::FromPath(input) + ": " + ec.message();
        return false;
      }
      std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
      });
      result.insert(result.end(), found.begin(), found.end());
    } else if (fs::exists(input, ec)) {
      result.push_back(input);
    } else {
      error = ansi::FromPath(input) + ": no such file or folder";
      return false;
    }
  }
  files = std::move(result);
  return true;
}

TRoutersDatBuild CompileRouterDefinitions(const std::vector<TDefinitionSource>& sources,
                                          uint32_t version) {
  TRoutersDatBuild build;
  // Only the two known format numbers are accepted; anything else fails before any parsing.
  if (version != kRoutersDatVersion && version != kRoutersDatVersion258) {
    build.Errors.push_back("format " + std::to_string(version) + " is not offered (258 or 259)");
    return build;
  }
  struct Placed {
    std::string name;
    std::string where;
  };
  std::vector<Placed> seen;
  std::vector<TRouterEntry> entries;
  for (const TDefinitionSource& source : sources) {
    std::vector<TRouterDefinition> defs;
    TRouterTextError error;
    // A parse fault records one error for that source and moves on, so one run reports faults in
    // every file.
    if (!ParseRouterDefinitions(source.Text, defs, error)) {
      build.Errors.push_back(At(source.Label, error.Line) + ": " + error.Message);
      continue;
    }
    if (defs.empty()) build.Warnings.push_back(source.Label + ": no [Router] section");
    for (TRouterDefinition& def : defs) {
      // A field with no recorded line gets an entry of 0 in FieldLines, and then its message shows
      // only the label.
      for (const std::string& field : FieldsBeyondVersion(def.Entry, version)) {
        build.Errors.push_back(At(source.Label, def.FieldLines[field]) + ": " + field +
                               " cannot be stored in format " + std::to_string(version) +
                               " (it needs format 259)");
      }
      const std::string where = At(source.Label, def.Line);
      // Names are compared without regard to case. A duplicate only warns, is still written, and
      // the first place seen is the one cited.
      const auto dup = std::find_if(seen.begin(), seen.end(), [&](const Placed& p) {
        return ansi::SameText(p.name, def.Entry.Name);
      });
      if (dup != seen.end()) {
        build.Warnings.push_back(where + ": a router named \"" + def.Entry.Name +
                                 "\" is already defined at " + dup->where +
                                 "; a lookup by name finds the first");
      } else {
        seen.push_back(Placed{def.Entry.Name, where});
      }
      entries.push_back(std::move(def.Entry));
    }
  }
  // Any error means no bytes are produced.
  if (!build.Errors.empty()) return build;
  std::string error;
  if (!WriteRoutersDat(entries, version, build.Bytes, error)) {
    build.Errors.push_back(error);
    return build;
  }
  build.ModelCount = entries.size();
  build.Ok = true;
  return build;
}

TRoutersDatBuild CompileRouterDefinitionFiles(const std::vector<fs::path>& files,
                                              uint32_t version) {
  std::vector<TDefinitionSource> sources;
  std::vector<std::string> read_errors;
  for (const fs::path& file : files) {
    TDefinitionSource source{ansi::FromPath(file), {}};
    std::string error;
    if (!ReadFileBounded(file, kMaxDefinitionFileBytes, source.Text, &error)) {
      read_errors.push_back(source.Label + ": cannot read: " + error);
      continue;
    }
    sources.push_back(std::move(source));
  }
  TRoutersDatBuild build = CompileRouterDefinitions(sources, version);
  if (!read_errors.empty()) {
    // Read errors come before the compile errors and make the whole build fail, even when every
    // readable file compiled.
    build.Errors.insert(build.Errors.begin(), read_errors.begin(), read_errors.end());
    build.Ok = false;
    build.Bytes.clear();
  }
  return build;
}

// The temporary file sits in the target's folder so the rename stays within one file system and
// replaces the target in one step.
bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string& error) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                  std::to_string(attempt));
    // O_EXCL refuses an existing file, so on EEXIST the next of up to 100 names is tried; any
    // other error stops the loop.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = ansi::FromPath(target) + ": cannot create a file beside it: " + std::strerror(errno);
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  int err = 0;
  // The loop resumes after partial writes and after EINTR. A write that returns 0 is treated as
  // EIO.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data is synced before the rename, so the target name never points at unwritten bytes. A
  // close error also counts, and only the first error is kept.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    error = ansi::FromPath(target) + ": cannot write: " + std::strerror(err);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace lk
