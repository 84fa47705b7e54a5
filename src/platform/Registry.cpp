#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Paths.h"
#include "platform/RegFile.h"
#include "platform/RegTree.h"

namespace lk {
namespace fs = std::filesystem;

namespace {

// Paths of the API are below HKEY_CURRENT_USER.
constexpr const char* kHive = "HKEY_CURRENT_USER";
// How many "<file>.bad", "<file>.bad.1", ... may pile up before moving aside gives up.
constexpr int kMaxBadFiles = 100;

bool ApiPath(const std::string& key, std::vector<std::string>& parts) {
  if (!RegTree::SplitPath(key, parts) || parts.size() >= RegTree::kMaxDepth) return false;
  parts.insert(parts.begin(), kHive);
  return true;
}

// Identity of the file a parsed tree came from. Writers always replace the file by a
// rename, and the parsed file is kept open, so its inode cannot be reused meanwhile.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  static Stamp Of(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      Reset();
      fd_ = o.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Held while the file is read for a change and replaced; a separate lock file, since
// the rename replaces the settings file's inode.
class FileLock {
 public:
  explicit FileLock(const fs::path& lock_file) {
    Fd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd.Get() < 0) return;
    int rc;
    do {
      rc = ::flock(fd.Get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) fd_ = std::move(fd);
  }
  bool Held() const { return fd_.Get() >= 0; }

 private:
  Fd fd_;
};

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncDir(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) ::fsync(fd.Get());
}

fs::path Sibling(const fs::path& file, const std::string& suffix) {
  return file.parent_path() / (file.filename().string() + suffix);
}

}  // namespace

struct Registry::State {
  enum class Load { Ok, Missing, Bad, Failed };
  enum class Write { Written, Unchanged, Failed };

  explicit State(fs::path f) : file(std::move(f)) {}
  ~State() {
    if (depth == 0) return;
    try {
      Flush();  // a batch never ended still reaches the file
    } catch (...) {
    }
  }

  const fs::path file;
  std::mutex mutex;
  // The parsed file while `fd` is open; a fresh tree without a file otherwise.
  std::unique_ptr<RegTree> tree;
  Fd fd;
  Stamp stamp;
  bool bad = false;     // the file under `stamp` is malformed and still in place
  bool warned = false;  // ... and that was said once
  std::string why;
  // Counts the changes of what `tree` stands for, so a batch sees when to rebuild.
  uint64_t generation = 0;

  // The running batch: its nesting depth, its changes in their order, and the tree that
  // reads in the batch see (the file's tree of `pending_generation` plus the changes).
  int depth = 0;
  std::vector<Change> log;
  std::unique_ptr<RegTree> pending;
  uint64_t pending_generation = 0;

  void Drop() {
    if (tree || fd.Get() >= 0 || bad) ++generation;
    tree.reset();
    fd.Reset();
    bad = false;
  }

  // Brings the cache up to date with the file. Ok: `tree` is the file's content.
  Load Refresh(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      const int err = errno;
      Drop();
      return (err == ENOENT || err == ENOTDIR) ? Load::Missing : Load::Failed;
    }
    if (fd.Get() >= 0 && Stamp::Of(st) == stamp) return bad ? Load::Bad : Load::Ok;
    Drop();
    warned = false;
    if (!S_ISREG(st.st_mode)) {
      why = "not a regular file";
      return Load::Bad;  // nothing to keep open: a later look sees it again
    }
    Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.Get() < 0) {
      const int err = errno;
      if (err == ENOENT) return Load::Missing;
      if (err == EMFILE || err == ENFILE || err == ENOMEM || err == EINTR) return Load::Failed;
      why = std::strerror(err);
      return Load::Bad;
    }
    struct stat fst {};
    if (::fstat(in.Get(), &fst) != 0) return Load::Failed;
    const Stamp file_stamp = Stamp::Of(fst);
    std::string text;
    if (!S_ISREG(fst.st_mode)) {
      why = "not a regular file";
    } else if (static_cast<uint64_t>(fst.st_size) > regfile::kMaxFileBytes) {
      why = "larger than " + std::to_string(regfile::kMaxFileBytes) + " bytes";
    } else if (!ReadBounded(in.Get(), text)) {
      if (why.empty()) return Load::Failed;
    } else {
      auto parsed = std::make_unique<RegTree>();
      if (regfile::Parse(text, *parsed, &why)) {
        tree = std::move(parsed);
        fd = std::move(in);
        stamp = file_stamp;
        ++generation;
        return Load::Ok;
      }
    }
    // Remember the bad file (kept open, so its identity holds) to not read it again.
    fd = std::move(in);
    stamp = file_stamp;
    bad = true;
    ++generation;
    return Load::Bad;
  }

  bool ReadBounded(int in, std::string& text) {
    why.clear();
    text.resize(regfile::kMaxFileBytes + 1);
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(in, text.data() + got, text.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EIO || errno == EISDIR) why = std::strerror(errno);
        return false;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (got > regfile::kMaxFileBytes) {
      why = "larger than " + std::to_string(regfile::kMaxFileBytes) + " bytes";
      return false;
    }
    text.resize(got);
    return true;
  }

  // Under the file lock: renames the bad file to a free "<file>.bad[.N]".
  bool MoveAside(const fs::path& file) {
    for (int i = 0; i < kMaxBadFiles; ++i) {
      const fs::path bad_file = Sibling(file, i == 0 ? ".bad" : ".bad." + std::to_string(i));
      int rc = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, bad_file.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && errno == EINVAL) {
        // The file system cannot refuse to replace; look first instead.
        struct stat st {};
        if (::lstat(bad_file.c_str(), &st) == 0) continue;
        rc = ::rename(file.c_str(), bad_file.c_str());
      }
      if (rc == 0) {
        SyncDir(file.parent_path());
        std::fprintf(stderr,
                     "LinkKeeper: the settings file %s is unreadable or malformed (%s); "
                     "moved it aside as %s, going on with defaults.\n",
                     file.c_str(), why.c_str(), bad_file.c_str());
        Drop();
        return true;
      }
      if (errno != EEXIST) break;
    }
    if (!warned) {
      std::fprintf(stderr,
                   "LinkKeeper: the settings file %s is unreadable or malformed (%s) and "
                   "could not be moved aside; going on with defaults.\n",
                   file.c_str(), why.c_str());
      warned = true;
    }
    return false;
  }

  // The tree for reading: the file's, or an empty one when it is missing or bad.
  const RegTree& View(const fs::path& file) {
    static const RegTree kEmpty;
    switch (Refresh(file)) {
      case Load::Ok:
        return *tree;
      case Load::Missing:
      case Load::Failed:
        return kEmpty;
      case Load::Bad:
        break;
    }
    if (!warned) {
      const FileLock lock(Sibling(file, ".lock"));
      // Under the lock, a writer may have replaced it meanwhile.
      if (lock.Held()) {
        const Load again = Refresh(file);
        if (again == Load::Ok) return *tree;
        if (again == Load::Bad) MoveAside(file);
      } else {
        MoveAside(file);  // says why it goes on with defaults when it cannot
      }
    }
    return kEmpty;
  }

  // Replaces the file by text: temp file in the same folder, fsync, rename, fsync of
  // the folder. On success the cache holds the new file.
  bool Replace(const fs::path& file, const std::string& text) {
    std::string temp = Sibling(file, ".tmp.XXXXXX").string();
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.Get() < 0) return false;
    bool ok = ::fchmod(out.Get(), 0600) == 0 && WriteAll(out.Get(), text) &&
              ::fsync(out.Get()) == 0 && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
      ::unlink(temp.c_str());
      return false;
    }
    SyncDir(file.parent_path());
    struct stat st {};
    if (::fstat(out.Get(), &st) == 0) {
      fd = std::move(out);
      stamp = Stamp::Of(st);
      bad = false;
    } else {
      fd.Reset();  // the tree stays, but the next look reads the file again
    }
    return true;
  }

  // The batch's tree: the file's as now read, with the batch's changes on it.
  RegTree& Pending() {
    const RegTree& base = View(file);
    if (!pending || pending_generation != generation) {
      pending = base.Clone();
      pending_generation = generation;
      for (const Change& change : log) change(*pending);
    }
    return *pending;
  }

  // The tree reads answer from.
  const RegTree& Read() { return depth > 0 ? Pending() : View(file); }

  // Under the file lock: reads the file, applies changes in their order and replaces the
  // file when something changed. *failed counts the changes that no longer applied.
  Write Commit(const std::vector<Change>& changes, size_t* failed) {
    const fs::path dir = file.parent_path();
    struct stat st {};
    if (!dir.empty() && ::stat(dir.c_str(), &st) != 0 && !paths::EnsureDir(dir, 0700)) {
      return Write::Failed;
    }
    const FileLock lock(Sibling(file, ".lock"));
    if (!lock.Held()) return Write::Failed;

    switch (Refresh(file)) {
      case Load::Ok:
        break;
      case Load::Missing:
        tree = std::make_unique<RegTree>();
        break;
      case Load::Bad:
        if (!MoveAside(file)) return Write::Failed;  // never write over it
        tree = std::make_unique<RegTree>();
        break;
      case Load::Failed:
        return Write::Failed;
    }
    bool changed = false;
    for (const Change& change : changes) {
      switch (change(*tree)) {
        case Outcome::Changed:
          changed = true;
          break;
        case Outcome::Unchanged:
          break;
        case Outcome::Failed:
          if (failed) ++*failed;
          break;
      }
    }
    if (!changed) {
      if (fd.Get() < 0) Drop();
      return Write::Unchanged;
    }
    ++generation;
    const std::string text = regfile::Format(*tree);
    if (text.size() > regfile::kMaxFileBytes || !Replace(file, text)) {
      Drop();  // the tree holds changes that did not reach the file
      return Write::Failed;
    }
    return Write::Written;
  }

  // Ends the batch: writes its changes once.
  bool Flush() {
    depth = 0;
    std::vector<Change> changes = std::move(log);
    log.clear();
    pending.reset();
    if (changes.empty()) return true;
    size_t failed = 0;
    return Commit(changes, &failed) != Write::Failed && failed == 0;
  }
};

fs::path Registry::DefaultFile() { return paths::ConfigDir() / "user.reg"; }

Registry::Registry(fs::path file)
    : file_(std::move(file)), state_(std::make_shared<State>(file_)) {}

bool Registry::Modify(Change change) {
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  if (s.depth > 0) {
    if (change(s.Pending()) != Outcome::Changed) return false;
    s.log.push_back(std::move(change));
    return true;
  }
  return s.Commit({change}, nullptr) == State::Write::Written;
}

void Registry::BeginUpdate() {
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  ++s.depth;
}

bool Registry::EndUpdate() {
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  if (s.depth == 0) return false;
  if (s.depth > 1) {
    --s.depth;
    return true;
  }
  return s.Flush();
}

bool Registry::InUpdate() const {
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  return s.depth > 0;
}

Registry::Batch::~Batch() {
  try {
    End();
  } catch (...) {
    // Only allocation can throw here; the batch is over either way.
  }
}

bool Registry::Batch::End() {
  Registry* registry = registry_;
  registry_ = nullptr;
  return registry == nullptr || registry->EndUpdate();
}

bool Registry::KeyExists(const std::string& key) const {
  std::vector<std::string> parts;
  if (!ApiPath(key, parts)) return false;
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  // The user's hive exists even in an empty file.
  return parts.size() == 1 || s.Read().Find(parts) != nullptr;
}

bool Registry::CreateKey(const std::string& key) {
  std::vector<std::string> parts;
  if (!ApiPath(key, parts)) return false;
  if (KeyExists(key)) return true;
  return Modify([parts](RegTree& tree) {
           if (tree.Find(parts) != nullptr) return Outcome::Unchanged;  // made meanwhile
           return tree.Create(parts) != nullptr ? Outcome::Changed : Outcome::Failed;
         }) ||
         KeyExists(key);
}

bool Registry::DeleteKey(const std::string& key) {
  std::vector<std::string> parts;
  if (!ApiPath(key, parts) || parts.size() < 2) return false;
  return Modify([parts](RegTree& tree) {
    // Gone already is what was asked for when the change is replayed.
    return tree.Remove(parts) ? Outcome::Changed : Outcome::Unchanged;
  });
}

std::optional<RegValue> Registry::QueryValue(const std::string& key,
                                             const std::string& name) const {
  std::vector<std::string> parts;
  if (!ApiPath(key, parts)) return std::nullopt;
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  const RegTree::Key* k = s.Read().Find(parts);
  const RegValue* v = k ? k->FindValue(name) : nullptr;
  if (v == nullptr) return std::nullopt;
  return *v;
}

RegQueryResult Registry::QueryValue(const std::string& key, const std::string& name, RegType* type,
                                    char* buffer, size_t* size) const {
  const std::optional<RegValue> value = QueryValue(key, name);
  if (!value) return RegQueryResult::NotFound;
  if (type) *type = value->type;
  if (size == nullptr) return RegQueryResult::Ok;
  const size_t needed = value->data.size();
  if (buffer == nullptr) {
    *size = needed;
    return RegQueryResult::Ok;
  }
  if (*size < needed) {
    *size = needed;
    return RegQueryResult::MoreData;
  }
  if (needed > 0) std::memcpy(buffer, value->data.data(), needed);
  *size = needed;
  return RegQueryResult::Ok;
}

bool Registry::SetValue(const std::string& key, const std::string& name, RegType type,
                        const std::string& data) {
  std::vector<std::string> parts;
  if (!ApiPath(key, parts) || !RegTree::ValidValueName(name)) return false;
  return Modify([parts, name, type, data](RegTree& tree) {
           RegTree::Key* k = tree.Find(parts);
           if (k == nullptr) return Outcome::Failed;
           if (const RegValue* old = k->FindValue(name);
               old && old->type == type && old->data == data) {
             return Outcome::Unchanged;  // no need to write
           }
           k->SetValue(name, RegValue{type, data});
           return Outcome::Changed;
         }) ||
         [&] {
           const auto now = QueryValue(key, name);
           return now && now->type == type && now->data == data;
         }();
}

bool Registry::DeleteValue(const std::string& key, const std::string& name) {
  std::vector<std::string> parts;
  if (!ApiPath(key, parts)) return false;
  return Modify([parts, name](RegTree& tree) {
    RegTree::Key* k = tree.Find(parts);
    return k != nullptr && k->RemoveValue(name) ? Outcome::Changed : Outcome::Unchanged;
  });
}

std::vector<std::string> Registry::ValueNames(const std::string& key) const {
  std::vector<std::string> names;
  std::vector<std::string> parts;
  if (!ApiPath(key, parts)) return names;
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  if (const RegTree::Key* k = s.Read().Find(parts)) {
    for (const auto& entry : k->Values()) names.push_back(entry.first);
  }
  return names;
}

std::vector<std::string> Registry::SubKeys(const std::string& key) const {
  std::vector<std::string> names;
  std::vector<std::string> parts;
  if (!ApiPath(key, parts)) return names;
  State& s = *state_;
  const std::lock_guard guard(s.mutex);
  if (const RegTree::Key* k = s.Read().Find(parts)) {
    for (const auto& child : k->Children()) names.push_back(child->Name());
  }
  return names;
}

}  // namespace lk
