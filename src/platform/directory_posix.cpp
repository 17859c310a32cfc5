#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/directory.h"

namespace tressel::platform {

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

#ifdef __linux__

// On Linux the folder is read with getdents64 straight from a descriptor of our own.
// opendir would take a status of the folder that it keeps to itself, and the
// listing needs one for the folder's identity: one system call less per folder,
// which is most of what a listing costs.
struct DirectoryReader::State {
  static constexpr std::size_t kBufferSize = 32 * 1024;

  int fd = -1;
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
    if (fd >= 0) {
      ::close(fd);
    }
    if (!SpareBuffer()) {
      SpareBuffer() = std::move(buffer);
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  int EntryFd() const { return fd; }
  const char* EntryName() const { return entry->d_name; }
  unsigned char EntryType() const { return entry->d_type; }

  // The next raw entry, "." and ".." included; false at the end or on a failure.
  bool Advance() {
    if (offset >= filled) {
      ssize_t n = 0;
      do {
        n = ::getdents64(fd, buffer.get(), kBufferSize);
      } while (n < 0 && errno == EINTR);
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

std::optional<DirectoryReader> DirectoryReader::Open(const std::string& path) {
  auto state = std::make_unique<State>();
  state->fd = ::open(path.empty() ? "." : path.c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (state->fd < 0) {
    return std::nullopt;
  }
  return DirectoryReader(std::move(state));
}

#else

// Other POSIX systems: the portable opendir/readdir.
struct DirectoryReader::State {
  DIR* dir = nullptr;
  const dirent* entry = nullptr;
  std::optional<bool> is_folder;

  ~State() {
    if (dir != nullptr) {
      ::closedir(dir);
    }
  }

  int EntryFd() const { return ::dirfd(dir); }
  const char* EntryName() const { return entry->d_name; }
  unsigned char EntryType() const { return entry->d_type; }

  bool Advance() {
    entry = ::readdir(dir);
    return entry != nullptr;
  }
};

std::optional<DirectoryReader> DirectoryReader::Open(const std::string& path) {
  auto state = std::make_unique<State>();
  state->dir = ::opendir(path.empty() ? "." : path.c_str());
  if (state->dir == nullptr) {
    return std::nullopt;
  }
  return DirectoryReader(std::move(state));
}

#endif

DirectoryReader::DirectoryReader(std::unique_ptr<State> state) noexcept
    : state_(std::move(state)) {}
DirectoryReader::DirectoryReader(DirectoryReader&&) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&&) noexcept = default;
DirectoryReader::~DirectoryReader() = default;

std::optional<FileIdentity> DirectoryReader::Identity() const {
  // The folder's own identity, not the entry's d_ino in its parent: for a mount
  // point (a bind mount of an ancestor, say) only the opened folder tells the truth.
  struct stat info {};
  if (::fstat(state_->EntryFd(), &info) != 0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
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
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return false;
  }
  if (!state_->is_folder) {
    // Follows the link: a link to a folder counts as a folder, a dangling one
    // as nothing.
    struct stat info {};
    state_->is_folder =
        ::fstatat(state_->EntryFd(), state_->EntryName(), &info, 0) == 0 && S_ISDIR(info.st_mode);
  }
  return *state_->is_folder;
}

bool IsExistingFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tressel::platform
