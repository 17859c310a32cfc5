#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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
  const int fd = OpenRetrying(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd == kClosed) {
    const int error = errno;
    if (error == ELOOP) {
      internal::RefuseUnlessRegular(EntryType::kLink, path);
    }
    throw IoError(error, path);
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
  if (info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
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
  const int fd = RetryOnInterrupt([&] {
    return ::openat(folder.native(), entry.c_str(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                    static_cast<mode_t>(rules.permissions & 0777));
  });
  if (fd == kClosed) {
    const int error = errno;
    if (error == ELOOP) {
      internal::RefuseUnlessRegular(EntryType::kLink, path);
    }
    throw IoError(error, path);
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
  if (rules.empty_existing && info.st_size != 0) {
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
  return Created{std::move(file), IdentityOf(info)};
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

File::Status File::GetStatus() const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) {
    throw IoError(errno, path_);
  }
  return {IdentityOf(info), info.st_size, S_ISREG(info.st_mode),
          static_cast<std::uint32_t>(info.st_mode & 0777)};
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
