#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#if defined(SYS_openat2) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define TRESSEL_HAS_OPENAT2 1
#endif
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/directory.h"
#include "platform/file_internal.h"
#include "platform/io_error.h"
#include "platform/posix_calls.h"

namespace tressel::platform {

namespace {

using posix::EntryName;
using posix::IdentityOf;
using posix::kClosed;
using posix::RetryOnInterrupt;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The identity of the folder open as `fd`; closes it and throws when it cannot be had.
FileIdentity FolderIdentity(int fd, const std::string& context) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    throw IoError(error, context);
  }
  return IdentityOf(info);
}

#ifdef TRESSEL_HAS_OPENAT2
// True when every name of `relative` (names each followed by '/') is one that
// OpenSubfolder takes: none empty, none "." or "..", none too long.
bool AllNamesTaken(std::string_view relative) {
  return internal::EachName(relative, [](std::string_view text) {
    const EntryName name(text);
    return name.error() == 0 && !name.IsDotOrDotDot();
  });
}

// Set once the system has said it has no openat2 (kernels before 5.6).
std::atomic<bool> openat2_missing{false};

// Opens `relative` below the folder `from` in one call that follows no link and
// cannot leave `from`: the descriptor, or kClosed with errno set; kClosed with errno
// 0 where the call cannot be made, so that the caller goes name by name.
int OpenBeneath(int from, const std::string& relative) {
  if (openat2_missing.load(std::memory_order_relaxed)) {
    errno = 0;
    return kClosed;
  }
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const int fd = static_cast<int>(RetryOnInterrupt(
      [&] { return ::syscall(SYS_openat2, from, relative.c_str(), &how, sizeof how); }));
  if (fd != kClosed) {
    return fd;
  }
  switch (errno) {
    case ENOSYS:
      openat2_missing.store(true, std::memory_order_relaxed);
      errno = 0;
      break;
    case EPERM:         // a sandbox that forbids the call
    case EINVAL:        // flags this kernel does not know
    case E2BIG:         // a structure this kernel does not know
    case EAGAIN:        // a rename or mount meanwhile, which the call does not race
    case EXDEV:         // left `from` after all
    case ENAMETOOLONG:  // longer than one path may be
      errno = 0;
      break;
    default:
      break;
  }
  return kClosed;
}
#endif

}  // namespace

// --- Folder -------------------------------------------------------------------------

Folder::Folder(Handle handle, FileIdentity identity) noexcept
    : handle_(handle), identity_(identity) {}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), identity_(other.identity_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, kClosed);
    identity_ = other.identity_;
  }
  return *this;
}

Folder::~Folder() {
  Release();
}

void Folder::Release() noexcept {
  if (handle_ != kClosed) {
    ::close(handle_);
    handle_ = kClosed;
  }
}

Folder Folder::Open(const std::string& path) {
  const char* text = path.empty() ? "." : path.c_str();
  const int fd = RetryOnInterrupt([&] { return ::open(text, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd == kClosed) {
    throw IoError(errno, path);
  }
  return Folder(fd, FolderIdentity(fd, path));
}

Folder Folder::OpenSubfolder(std::string_view name) const {
  const EntryName entry(name);
  if (entry.error() != 0 || entry.IsDotOrDotDot()) {
    throw IoError(entry.error() != 0 ? entry.error() : EINVAL, std::string(name));
  }
  const int fd = RetryOnInterrupt([&] {
    return ::openat(handle_, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (fd == kClosed) {
    int error = errno;
    // With O_DIRECTORY the system says ENOTDIR of a link as of a file; tell them apart.
    struct stat info {};
    if (error == ENOTDIR && ::fstatat(handle_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      error = kErrorIsLink;
    }
    throw IoError(error, std::string(name));
  }
  return Folder(fd, FolderIdentity(fd, std::string(name)));
}

Folder Folder::OpenBelow(std::string_view relative) const {
#ifdef TRESSEL_HAS_OPENAT2
  // One call where the names are plain; any other text goes name by name, which
  // names the one at fault.
  if (!relative.empty() && AllNamesTaken(relative)) {
    const std::string text(relative);
    const int fd = OpenBeneath(handle_, text);
    if (fd != kClosed) {
      return Folder(fd, FolderIdentity(fd, text));
    }
    if (errno != 0) {
      throw IoError(errno, text);  // ELOOP (kErrorIsLink) for a link met on the way
    }
  }
#endif
  return internal::OpenBelowNameByName(*this, relative);
}

Folder Folder::OpenAncestor(std::size_t levels) const {
  // In steps of at most 512 "..", so that each step stays far below PATH_MAX.
  constexpr std::size_t kStep = 512;
  std::optional<Folder> reached;
  std::size_t left = levels;
  do {
    const std::size_t step = std::min(left, kStep);
    // "..", "../..", ...; "." for no step at all.
    std::string ups = step == 0 ? std::string(".") : std::string(3 * step - 1, '.');
    for (std::size_t i = 2; i < ups.size(); i += 3) {
      ups[i] = '/';
    }
    const int from = reached ? reached->handle_ : handle_;
    const int fd = RetryOnInterrupt(
        [&] { return ::openat(from, ups.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd == kClosed) {
      throw IoError(errno, ups);
    }
    reached = Folder(fd, FolderIdentity(fd, ups));
    left -= step;
  } while (left > 0);
  return std::move(*reached);
}

std::optional<EntryStatus> Folder::StatusOf(std::string_view name) const noexcept {
  const EntryName entry(name);
  if (entry.error() != 0) {
    return std::nullopt;
  }
  struct stat info {};
  if (::fstatat(handle_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return EntryStatus{posix::TypeOfMode(info.st_mode), IdentityOf(info),
                     static_cast<std::int64_t>(info.st_size), posix::ModifiedOf(info)};
}

bool Folder::RemoveFileIfSame(std::string_view name, const FileIdentity& identity) const noexcept {
  // Both calls go through this folder's descriptor: what could take the file's place
  // between them is only another entry of this very folder, never a file elsewhere.
  const std::optional<EntryStatus> status = StatusOf(name);
  if (status && status->type == EntryType::kRegularFile && status->identity == identity) {
    const EntryName entry(name);
    return ::unlinkat(handle_, entry.c_str(), 0) == 0;
  }
  return false;
}

void Folder::MoveEntry(std::string_view from, std::string_view to, bool replace,
                       const std::string& shown) const {
  const EntryName old_name(from);
  const EntryName new_name(to);
  if (old_name.error() != 0 || new_name.error() != 0) {
    throw IoError(old_name.error() != 0 ? old_name.error() : new_name.error(), shown);
  }
  // Both names are taken relative to this folder's descriptor: no path text that a
  // link could send elsewhere. Without `replace` the system refuses a taken name.
  int result = 0;
  if (replace) {
    result = RetryOnInterrupt(
        [&] { return ::renameat(handle_, old_name.c_str(), handle_, new_name.c_str()); });
  } else {
#ifdef RENAME_NOREPLACE
    result = RetryOnInterrupt([&] {
      return ::renameat2(handle_, old_name.c_str(), handle_, new_name.c_str(), RENAME_NOREPLACE);
    });
#else
    // A hard link fails on a taken name; the old name is then let go.
    result = RetryOnInterrupt(
        [&] { return ::linkat(handle_, old_name.c_str(), handle_, new_name.c_str(), 0); });
    if (result == 0) {
      ::unlinkat(handle_, old_name.c_str(), 0);
    }
#endif
  }
  if (result != 0) {
    throw IoError(errno, shown);
  }
}

// --- DirectoryReader ------------------------------------------------------------------

#ifdef __linux__

// On Linux the folder is read with getdents64 straight from its descriptor: no
// status of its own as opendir takes, and nothing allocated per folder but the
// reader's state.
struct DirectoryReader::State {
  static constexpr std::size_t kBufferSize = 32 * 1024;

  std::optional<Folder> owned;
  int fd = kClosed;
  std::unique_ptr<std::byte[]> buffer;
  std::size_t filled = 0;
  std::size_t offset = 0;
  const dirent64* entry = nullptr;
  std::optional<bool> is_folder;

  // One buffer is kept for the next folder: a walk reads one folder at a time.
  static std::unique_ptr<std::byte[]>& SpareBuffer() {
    thread_local std::unique_ptr<std::byte[]> spare;
    return spare;
  }

  State() : buffer(std::move(SpareBuffer())) {
    if (!buffer) {
      buffer = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
    }
  }
  ~State() {
    if (!SpareBuffer()) {
      SpareBuffer() = std::move(buffer);
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  const char* EntryName() const { return entry->d_name; }
  unsigned char EntryType() const { return entry->d_type; }

  // The next raw entry, "." and ".." included; false at the end or on a failure.
  bool Advance() {
    if (offset >= filled) {
      const ssize_t n =
          RetryOnInterrupt([&] { return ::getdents64(fd, buffer.get(), kBufferSize); });
      if (n <= 0) {
        entry = nullptr;
        return false;
      }
      filled = static_cast<std::size_t>(n);
      offset = 0;
    }
    entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
    offset += entry->d_reclen;
    return true;
  }
};

DirectoryReader::DirectoryReader(const Folder& folder) : state_(std::make_unique<State>()) {
  state_->fd = folder.native();
}

#else

// Other POSIX systems: the portable readdir over a copy of the folder's descriptor.
struct DirectoryReader::State {
  std::optional<Folder> owned;
  DIR* dir = nullptr;
  const dirent* entry = nullptr;
  std::optional<bool> is_folder;

  ~State() {
    if (dir != nullptr) {
      ::closedir(dir);
    }
  }

  const char* EntryName() const { return entry->d_name; }
  unsigned char EntryType() const { return entry->d_type; }

  bool Advance() {
    if (dir == nullptr) {
      return false;
    }
    entry = ::readdir(dir);
    return entry != nullptr;
  }
};

DirectoryReader::DirectoryReader(const Folder& folder) : state_(std::make_unique<State>()) {
  const int copy = ::fcntl(folder.native(), F_DUPFD_CLOEXEC, 0);
  if (copy != kClosed) {
    state_->dir = ::fdopendir(copy);
    if (state_->dir == nullptr) {
      ::close(copy);
    }
  }
}

#endif

DirectoryReader::DirectoryReader(std::unique_ptr<State> state) noexcept
    : state_(std::move(state)) {}
DirectoryReader::DirectoryReader(DirectoryReader&&) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&&) noexcept = default;
DirectoryReader::~DirectoryReader() = default;

std::optional<DirectoryReader> DirectoryReader::Open(const std::string& path) {
  std::optional<Folder> folder;
  try {
    folder = Folder::Open(path);
  } catch (const IoError&) {
    return std::nullopt;
  }
  DirectoryReader reader(*folder);
  // The folder moves into the reader's state; its descriptor stays the same.
  reader.state_->owned = std::move(folder);
  return reader;
}

bool DirectoryReader::Next() {
  while (state_->Advance()) {
    if (!IsDotOrDotDot(state_->EntryName())) {
      state_->is_folder.reset();
      return true;
    }
  }
  return false;
}

std::string_view DirectoryReader::Name() const {
  return state_->EntryName();
}

bool DirectoryReader::IsHidden() const {
  return state_->EntryName()[0] == '.';
}

bool DirectoryReader::IsSystem() const {
  return false;
}

bool DirectoryReader::IsFolder() {
  switch (state_->EntryType()) {
    case DT_DIR:
      return true;
    case DT_UNKNOWN:
      break;
    default:
      return false;  // links included: a link to a folder is no folder of this one
  }
  if (!state_->is_folder) {
    // The file system did not say: ask the entry itself, not what it may lead to.
    struct stat info {};
#ifdef __linux__
    const int fd = state_->fd;
#else
    const int fd = ::dirfd(state_->dir);
#endif
    state_->is_folder = ::fstatat(fd, state_->EntryName(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(info.st_mode);
  }
  return *state_->is_folder;
}

bool IsExistingFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tressel::platform
