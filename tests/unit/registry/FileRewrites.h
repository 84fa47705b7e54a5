#pragma once
// Counts how often a file is replaced by a rename into its folder (how the settings
// store writes it), seen through inotify. The kernel queues the event before rename()
// returns, so Count() after the writer returns sees it without waiting. Moves out of the
// folder's other names are watched too: inotify merges identical events in a row, and
// the writer's temp file names keep its renames apart.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

namespace lk::test {

class FileRewrites {
 public:
  explicit FileRewrites(const std::filesystem::path& file) : name_(file.filename().string()) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_FROM | IN_MOVED_TO);
  }
  ~FileRewrites() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileRewrites(const FileRewrites&) = delete;
  FileRewrites& operator=(const FileRewrites&) = delete;

  bool Watching() const { return fd_ >= 0; }

  // Replacements since the last call.
  int Count() {
    int count = 0;
    alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;  // EAGAIN: nothing more queued
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
        if ((ev->mask & IN_MOVED_TO) && ev->len > 0 && name_ == ev->name) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
    return count;
  }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace lk::test
