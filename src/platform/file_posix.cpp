#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/path_text.h"

namespace tressel::platform {

namespace {

constexpr int kClosed = -1;

void CheckPathLength(const std::string& path) {
  if (Utf16Length(path) > kMaxPathUnits) {
    throw IoError(kErrorPathTooLong, path);
  }
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd = kClosed;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd == kClosed && errno == EINTR);
  return fd;
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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
  // Opened without O_TRUNC, so that an existing file can be compared with
  // `unless_same_as` before it is emptied.
  const int fd = OpenRetrying(path, O_RDWR | O_CREAT, 0666);
  if (fd == kClosed) {
    throw IoError(errno, path);
  }
  File file(fd, path);
  const Status status = file.GetStatus();
  if (unless_same_as && status.identity == *unless_same_as) {
    return std::nullopt;
  }
  if (status.regular && status.size != 0 && ::ftruncate(fd, 0) != 0) {
    throw IoError(errno, path);
  }
  return file;
}

File::Status File::GetStatus() const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) {
    throw IoError(errno, path_);
  }
  return {IdentityOf(info), info.st_size, S_ISREG(info.st_mode)};
}

std::size_t File::Read(std::span<std::byte> buffer) {
  for (;;) {
    const ssize_t n = ::read(handle_, buffer.data(), buffer.size());
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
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
    } else if (errno != EINTR) {
      throw IoError(errno, path_);
    }
  }
}

void File::Close() {
  const int fd = std::exchange(handle_, kClosed);
  // Linux releases the descriptor even when close() is interrupted, so EINTR must
  // not be retried: the number may already belong to another file.
  if (fd != kClosed && ::close(fd) != 0 && errno != EINTR) {
    throw IoError(errno, path_);
  }
}

void RemoveFileIfSame(const std::string& path, const FileIdentity& identity) noexcept {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && IdentityOf(info) == identity) {
    ::unlink(path.c_str());
  }
}

}  // namespace tressel::platform
