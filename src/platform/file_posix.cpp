#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_internal.h"
#include "platform/io_error.h"
#include "platform/path_text.h"
#include "platform/posix_calls.h"

namespace tressel::platform {

namespace {

using internal::WaitFromNowOn;
using posix::EntryName;
using posix::IdentityOf;
using posix::kClosed;
using posix::RetryOnInterrupt;
using posix::TypeOfMode;

void CheckPathLength(const std::string& path) {
  if (Utf16Length(path) > kMaxPathUnits) {
    throw IoError(kErrorPathTooLong, path, "path too long");
  }
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  return RetryOnInterrupt([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); });
}

// Throws the refusal of an open that would have gone through a link, else `error`.
[[noreturn]] void ThrowOpenFailure(int error, const std::string& path) {
  if (error == ELOOP) {
    internal::RefuseUnlessRegular(EntryType::kLink, path);
  }
  throw IoError(error, path);
}

// gvfs's FUSE bridge (SMB, NFS and more on a GNOME desktop) opens an existing file for
// writing only to replace it: O_RDWR or O_WRONLY alone fail with EOPNOTSUPP, with
// O_TRUNC they succeed. Opening the name once more with O_TRUNC after a look could
// empty whatever took the name in between (a hard link to a source of the run, say).
// So the entry is opened as a path only (O_PATH: no link followed, nothing of the
// file system's own open run, no device's driver, no FIFO waited on), its status is
// asked of that handle: anything but a regular file is refused, and a file that
// `must_keep` names is left untouched (kClosed comes back). Only then is that very
// inode opened again, emptied, through /proc/self/fd. Linux only; elsewhere, and
// where /proc cannot be had, the file system's refusal stands.
template <class MustKeep>
int OpenEmptiedAfterLook(int folder, const char* name, const std::string& path,
                         MustKeep&& must_keep) {
#ifdef __linux__
  const int look =
      RetryOnInterrupt([&] { return ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  if (look == kClosed) {
    ThrowOpenFailure(errno, path);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const held{look};
  struct stat info {};
  if (::fstat(look, &info) != 0) {
    throw IoError(errno, path);
  }
  internal::RefuseUnlessRegular(TypeOfMode(info.st_mode), path);
  if (must_keep(IdentityOf(info))) {
    return kClosed;
  }
  char again[32];
  std::snprintf(again, sizeof again, "/proc/self/fd/%d", look);
  const int fd = OpenRetrying(again, O_RDWR | O_TRUNC | O_NONBLOCK);
  if (fd == kClosed) {
    throw IoError(errno == ENOENT ? EOPNOTSUPP : errno, path);
  }
  return fd;
#else
  (void)folder;
  (void)name;
  (void)must_keep;
  throw IoError(EOPNOTSUPP, path);
#endif
}

// What becomes of the mode an open gives a new file, by device, learnt once each per
// process and not once per copy. The system applies it on its own file systems; a
// FUSE server may ignore it (gvfs over NFS makes every new file 0644), and may keep
// no bits at all (gvfs over SMB shows every file as 0700 and refuses a chmod). One
// gvfs bridge shows every share of a desktop on one device, so what is remembered
// of a server that keeps no bits is the mode it shows, not the device alone.
struct ModeKeeping {
  bool by_server = false;            // a FUSE server's, which may ignore it
  std::optional<mode_t> shown_only;  // the mode shown where a chmod was refused
};

class ModeKeepingByDevice {
 public:
  ModeKeeping Of(int fd, dev_t device) {
    {
      const std::lock_guard lock(mutex_);
      for (const auto& [known, keeping] : devices_) {
        if (known == device) {
          return keeping;
        }
      }
    }
    ModeKeeping keeping;
#ifdef __linux__
    constexpr auto kFuseMagic = 0x65735546;
    if (struct statfs facts{}; ::fstatfs(fd, &facts) == 0 && facts.f_type == kFuseMagic) {
      keeping.by_server = true;
    }
#else
    (void)fd;
#endif
    Set(device, keeping);
    return keeping;
  }
  void Set(dev_t device, const ModeKeeping& keeping) {
    const std::lock_guard lock(mutex_);
    for (auto& [known, kept] : devices_) {
      if (known == device) {
        kept = keeping;
        return;
      }
    }
    devices_.emplace_back(device, keeping);
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<dev_t, ModeKeeping>> devices_;
};

ModeKeepingByDevice& ModeKeepingOfDevices() {
  static ModeKeepingByDevice devices;
  return devices;
}

// The process's umask as it is now, read without changing it; nullopt where the
// system does not tell.
std::optional<mode_t> CurrentUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) {
    return std::nullopt;
  }
  std::optional<mode_t> umask;
  char line[256];
  unsigned value = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      umask = static_cast<mode_t>(value);
      break;
    }
  }
  std::fclose(status);
  return umask;
}

// Whether a default ACL of `folder`, not the umask, chose the bits of a file made
// there.
bool HasDefaultAcl(int folder) {
#ifdef __linux__
  return ::fgetxattr(folder, "system.posix_acl_default", nullptr, 0) >= 0;
#else
  (void)folder;
  return false;
#endif
}

// Gives a file just made `permissions` less the umask where a FUSE server ignored the
// mode of the open. Costs a look at the umask only on such a file system, and a round
// trip only where the bits came out otherwise; a server that keeps no bits leaves the
// file as it made it, and is not asked again.
void RepairNewFileMode(int folder, int fd, const struct stat& info, std::uint32_t permissions) {
  ModeKeepingByDevice& devices = ModeKeepingOfDevices();
  const ModeKeeping keeping = devices.Of(fd, info.st_dev);
  const auto made = static_cast<mode_t>(info.st_mode & 0777);
  if (!keeping.by_server || keeping.shown_only == made) {
    return;
  }
  const std::optional<mode_t> umask = CurrentUmask();
  const auto wanted = static_cast<mode_t>(permissions & 0777 & ~umask.value_or(0777));
  if (!umask || made == wanted || HasDefaultAcl(folder)) {
    return;
  }
  if (RetryOnInterrupt([&] { return ::fchmod(fd, wanted); }) != 0 &&
      (errno == EOPNOTSUPP || errno == EPERM || errno == ENOSYS)) {
    devices.Set(info.st_dev, {.by_server = true, .shown_only = made});
  }
}

}  // namespace

File::File(Handle handle, std::string path) noexcept : handle_(handle), path_(std::move(path)) {}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, kClosed);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  Release();
}

void File::Release() noexcept {
  if (handle_ != kClosed) {
    ::close(handle_);
    handle_ = kClosed;
  }
}

File File::OpenExisting(const std::string& path) {
  CheckPathLength(path);
  const int fd = OpenRetrying(path, O_RDWR);
  if (fd == kClosed) {
    throw IoError(errno, path);
  }
  return File(fd, path);
}

std::optional<File> File::CreateAlways(const std::string& path,
                                       std::optional<FileIdentity> unless_same_as) {
  CheckPathLength(path);
  // First a look at the entry itself, as in CreateIn(): a device's driver is never
  // opened. Then an open that never goes through a link (a dangling one would have
  // its target created) and never waits on a FIFO, without O_TRUNC, so that what
  // it opened can be asked before it is emptied.
  if (struct stat seen{}; ::lstat(path.c_str(), &seen) == 0) {
    internal::RefuseUnlessRegular(TypeOfMode(seen.st_mode), path);
  }
  int fd = OpenRetrying(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
  bool emptied = false;
  if (fd == kClosed && errno == EOPNOTSUPP) {
    fd = OpenEmptiedAfterLook(AT_FDCWD, path.c_str(), path, [&](const FileIdentity& seen) {
      return unless_same_as && seen == *unless_same_as;
    });
    if (fd == kClosed) {
      return std::nullopt;
    }
    emptied = true;
  }
  if (fd == kClosed) {
    ThrowOpenFailure(errno, path);
  }
  File file(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw IoError(errno, path);
  }
  internal::RefuseUnlessRegular(TypeOfMode(info.st_mode), path);
  if (unless_same_as && IdentityOf(info) == *unless_same_as) {
    return std::nullopt;
  }
  // O_NONBLOCK stays, as in CreateIn().
  if (!emptied && info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    throw IoError(errno, path);
  }
  return file;
}

std::optional<File::Created> File::CreateIn(const Folder& folder, std::string_view name,
                                            const std::string& path, const CreateRules& rules) {
  // Most names are not taken yet: then one exclusive create makes a new regular file
  // and no look is needed (a network share answers each with a round trip). It fails
  // on anything already there, a dangling link included, opening none of it, and a
  // file just made is none that must be kept.
  if (std::optional<Created> made = CreateNewIn(folder, name, path, rules.permissions)) {
    return made;
  }
  const EntryName entry(name);
  if (entry.error() != 0) {
    throw IoError(entry.error(), path);
  }
  // Something is there: a look at the entry itself, opening nothing, so that a
  // device's driver is never opened, nor a FIFO (whose writer would take this run for
  // its reader).
  if (const std::optional<EntryStatus> status = folder.StatusOf(name)) {
    internal::RefuseUnlessRegular(status->type, path);
    if (rules.keep.Contains(status->identity)) {
      return std::nullopt;
    }
  }

  // Something may have taken the name since: the open itself never follows a link and
  // never waits (O_NONBLOCK), and what it opened is asked again before anything is
  // written or emptied.
  int fd = RetryOnInterrupt([&] {
    return ::openat(folder.native(), entry.c_str(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                    static_cast<mode_t>(rules.permissions & 0777));
  });
  bool emptied = false;
  if (fd == kClosed && errno == EOPNOTSUPP) {
    fd = OpenEmptiedAfterLook(folder.native(), entry.c_str(), path,
                              [&](const FileIdentity& seen) { return rules.keep.Contains(seen); });
    if (fd == kClosed) {
      return std::nullopt;
    }
    emptied = true;
  }
  if (fd == kClosed) {
    ThrowOpenFailure(errno, path);
  }
  File file(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw IoError(errno, path);
  }
  internal::RefuseUnlessRegular(TypeOfMode(info.st_mode), path);
  const FileIdentity identity = IdentityOf(info);
  if (rules.keep.Contains(identity)) {
    return std::nullopt;
  }
  // O_NONBLOCK stays set: Linux reads and writes a regular file the same with it,
  // and where a file system answers EAGAIN instead, the call clears it and repeats
  // (a system call per copy saved).
  if (emptied) {
    info.st_size = 0;
  } else if (rules.empty_existing && info.st_size != 0) {
    if (::ftruncate(fd, 0) != 0) {
      throw IoError(errno, path);
    }
    info.st_size = 0;
  }
  return Created{std::move(file), identity, static_cast<std::int64_t>(info.st_size)};
}

std::optional<File::Created> File::CreateNewIn(const Folder& folder, std::string_view name,
                                               const std::string& path, std::uint32_t permissions) {
  const EntryName entry(name);
  if (entry.error() != 0) {
    throw IoError(entry.error(), path);
  }
  // O_EXCL fails on anything under the name, a dangling link included, and opens
  // nothing that was there.
  const int fd = RetryOnInterrupt([&] {
    return ::openat(folder.native(), entry.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    static_cast<mode_t>(permissions & 0777));
  });
  if (fd == kClosed) {
    if (errno == EEXIST) {
      return std::nullopt;
    }
    throw IoError(errno, path);
  }
  File file(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw IoError(errno, path);
  }
  RepairNewFileMode(folder.native(), fd, info, permissions);
  return Created{std::move(file), IdentityOf(info), 0, true};
}

File File::OpenForReading(const std::string& path) {
  CheckPathLength(path);
  // O_NONBLOCK: a FIFO under the name must not hold the run until a writer comes.
  const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  if (fd == kClosed) {
    throw IoError(errno, path);
  }
  File file(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw IoError(errno, path);
  }
  if (!S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      throw IoError(kErrorIsFolder, path);
    }
    throw IoError(kErrorNotRegularFile, path, "is not a regular file; nothing read");
  }
  // O_NONBLOCK stays, as in CreateIn().
  return file;
}

File File::OpenInForReading(const Folder& folder, std::string_view name, const std::string& path) {
  // The look after the open refuses a FIFO, a folder or a device before anything is
  // read.
  File file = OpenInAfterLook(folder, name, path);
  struct stat info {};
  if (::fstat(file.handle_, &info) != 0) {
    throw IoError(errno, path);
  }
  internal::RefuseUnlessRegular(TypeOfMode(info.st_mode), path);
  return file;
}

File File::OpenInAfterLook(const Folder& folder, std::string_view name, const std::string& path) {
  const EntryName entry(name);
  if (entry.error() != 0) {
    throw IoError(entry.error(), path);
  }
  // O_NOFOLLOW refuses a link; O_NONBLOCK keeps a FIFO from holding the run.
  const int fd = RetryOnInterrupt([&] {
    return ::openat(folder.native(), entry.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  });
  if (fd == kClosed) {
    ThrowOpenFailure(errno, path);
  }
  return File(fd, path);
}

File::Status File::GetStatus() const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) {
    throw IoError(errno, path_);
  }
  return {IdentityOf(info), info.st_size, S_ISREG(info.st_mode),
          static_cast<std::uint32_t>(info.st_mode & 0777), posix::ModifiedOf(info)};
}

std::size_t File::Read(std::span<std::byte> buffer) {
  for (;;) {
    const ssize_t n = ::read(handle_, buffer.data(), buffer.size());
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR && !(errno == EAGAIN && WaitFromNowOn(handle_))) {
      throw IoError(errno, path_);
    }
  }
}

void File::Write(std::span<const std::byte> data) {
  // A regular file may take fewer bytes than asked (a signal, a size limit); keep
  // writing until the system either takes the rest or names the error.
  while (!data.empty()) {
    const ssize_t n = ::write(handle_, data.data(), data.size());
    if (n > 0) {
      data = data.subspan(static_cast<std::size_t>(n));
    } else if (n == 0) {
      throw IoError(kErrorShortWrite, path_);
    } else if (errno != EINTR && !(errno == EAGAIN && WaitFromNowOn(handle_))) {
      throw IoError(errno, path_);
    }
  }
}

std::optional<std::size_t> File::CopyTo(File& output, std::size_t count) {
#ifdef __linux__
  for (;;) {
    const ssize_t n = ::copy_file_range(handle_, nullptr, output.handle_, nullptr, count, 0);
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    switch (errno) {
      case EINTR:
        continue;
      case EAGAIN:
        if (WaitFromNowOn(handle_) || WaitFromNowOn(output.handle_)) {
          continue;
        }
        throw IoError(errno, output.path_);
      // What the system says when it cannot do this copy itself, as opposed to a
      // failure of either file.
      case EXDEV:
      case EINVAL:
      case ENOSYS:
      case EOPNOTSUPP:
      case ETXTBSY:
        return std::nullopt;
      default:
        // Whose error it is cannot be told; the destination is the usual suspect
        // (a full disk, a size limit).
        throw IoError(errno, output.path_);
    }
  }
#else
  (void)output;
  (void)count;
  return std::nullopt;
#endif
}

void File::SetLength(std::int64_t length) {
  if (RetryOnInterrupt([&] { return ::ftruncate(handle_, static_cast<off_t>(length)); }) != 0) {
    throw IoError(errno, path_);
  }
}

void File::Close() {
  const int fd = std::exchange(handle_, kClosed);
  if (fd == kClosed) {
    return;
  }
  // Linux releases the descriptor even when close() fails or is interrupted, so it
  // is never retried: the number may already belong to another file.
  if (::close(fd) != 0 && errno != EINTR) {
    throw IoError(errno, path_);
  }
  if (const int injected = internal::InjectedCloseFailure(path_); injected != 0) {
    throw IoError(injected, path_);
  }
}

bool internal::WaitFromNowOn(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

std::optional<FileIdentity> IdentityOfFile(const std::string& path) noexcept {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return IdentityOf(info);
}

}  // namespace tressel::platform
