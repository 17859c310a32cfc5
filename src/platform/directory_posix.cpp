#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directory.h"

namespace tressel::platform {

struct DirectoryReader::State {
  DIR* dir = nullptr;
  const dirent* entry = nullptr;
  std::optional<bool> is_folder;

  ~State() {
    if (dir != nullptr) {
      ::closedir(dir);
    }
  }
};

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

DirectoryReader::DirectoryReader(std::unique_ptr<State> state) noexcept
    : state_(std::move(state)) {}
DirectoryReader::DirectoryReader(DirectoryReader&&) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&&) noexcept = default;
DirectoryReader::~DirectoryReader() = default;

std::optional<DirectoryReader> DirectoryReader::Open(const std::string& path) {
  auto state = std::make_unique<State>();
  state->dir = ::opendir(path.empty() ? "." : path.c_str());
  if (state->dir == nullptr) {
    return std::nullopt;
  }
  return DirectoryReader(std::move(state));
}

std::optional<FileIdentity> DirectoryReader::Identity() const {
  // The folder's own identity, not the entry's d_ino in its parent: for a mount
  // point (a bind mount of an ancestor, say) only the opened folder tells the truth.
  struct stat info {};
  if (::fstat(::dirfd(state_->dir), &info) != 0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

bool DirectoryReader::Next() {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(state_->dir);
    if (entry == nullptr) {
      state_->entry = nullptr;
      return false;
    }
    if (!IsDotOrDotDot(entry->d_name)) {
      state_->entry = entry;
      state_->is_folder.reset();
      return true;
    }
  }
}

std::string_view DirectoryReader::Name() const {
  return state_->entry->d_name;
}

bool DirectoryReader::IsHidden() const {
  return state_->entry->d_name[0] == '.';
}

bool DirectoryReader::IsSystem() const {
  return false;
}

bool DirectoryReader::IsFolder() {
  switch (state_->entry->d_type) {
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
    state_->is_folder = ::fstatat(::dirfd(state_->dir), state_->entry->d_name, &info, 0) == 0 &&
                        S_ISDIR(info.st_mode);
  }
  return *state_->is_folder;
}

bool IsExistingFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tressel::platform
