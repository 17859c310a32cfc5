#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/file_presence.h"
#include "platform/path_text.h"

namespace tressel::platform {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string FolderOf(const std::string& path) {
  const std::string_view name = FileNameOf(path);
  std::string folder = path.substr(0, path.size() - name.size());
  return folder.empty() ? std::string(".") : folder;
}

// The fallback when the entry itself cannot be looked at: list its folder and look
// for the name there.
bool FoundBySearch(const std::string& path) {
  const std::string name(FileNameOf(path));
  const std::string folder = FolderOf(path);
  const DirHandle dir(::opendir(folder.c_str()));
  if (!dir) {
    return false;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (name == entry->d_name) {
      return entry->d_type != DT_DIR;
    }
  }
  return false;
}

bool TargetOpensForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  const bool is_folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  return !is_folder;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EINVAL) {
      return false;
    }
    return FoundBySearch(path);
  }
  if (S_ISDIR(info.st_mode)) {
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    return TargetOpensForReading(path);
  }
  return true;
}

void SetHiddenSystemAttributes(const std::string&) noexcept {
  // No hidden or system attribute here: a name's leading dot is what hides a file,
  // and the module keeps its exact name.
}

}  // namespace tressel::platform
