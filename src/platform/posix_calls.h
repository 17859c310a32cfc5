#pragma once

// Helpers that the POSIX branches of the platform layer share; not part of its
// interface.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/directory.h"
#include "platform/file_identity.h"

namespace tressel::platform::posix {

// The descriptor value of a handle that holds nothing.
constexpr int kClosed = -1;

// Calls `call` again while it fails with EINTR; returns its last result.
template <class Call>
auto RetryOnInterrupt(Call&& call) {
  auto result = call();
  while (result == -1 && errno == EINTR) {
    result = call();
  }
  return result;
}

inline FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The last change of the file's content, in nanoseconds since 1970.
inline std::int64_t ModifiedOf(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
         static_cast<std::int64_t>(info.st_mtim.tv_nsec);
}

inline EntryType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode))
    return EntryType::kRegularFile;
  if (S_ISDIR(mode))
    return EntryType::kFolder;
  if (S_ISLNK(mode))
    return EntryType::kLink;
  if (S_ISFIFO(mode))
    return EntryType::kFifo;
  if (S_ISSOCK(mode))
    return EntryType::kSocket;
  if (S_ISCHR(mode))
    return EntryType::kCharacterDevice;
  if (S_ISBLK(mode))
    return EntryType::kBlockDevice;
  return EntryType::kOther;
}

// One entry's name as the system takes it: terminated, and checked to name exactly
// one entry of a folder, so that "a/../../etc" can never pass for a name.
class EntryName {
 public:
  explicit EntryName(std::string_view name) {
    if (name.empty()) {
      error_ = ENOENT;
    } else if (name.size() > NAME_MAX) {
      error_ = ENAMETOOLONG;
    } else if (name.find('/') != std::string_view::npos ||
               name.find('\0') != std::string_view::npos) {
      error_ = EINVAL;
    } else {
      std::memcpy(text_, name.data(), name.size());
      text_[name.size()] = '\0';
    }
  }

  // 0, or the error code that the name itself calls for.
  int error() const { return error_; }
  bool IsDotOrDotDot() const {
    return text_[0] == '.' && (text_[1] == '\0' || (text_[1] == '.' && text_[2] == '\0'));
  }
  const char* c_str() const { return text_; }

 private:
  char text_[NAME_MAX + 1] = {};
  int error_ = 0;
};

}  // namespace tressel::platform::posix
