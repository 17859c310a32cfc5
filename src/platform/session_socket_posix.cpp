#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/session_socket.h"

namespace tressel::platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// `folder` as a folder of this user's that no one else may enter: made if missing,
// tightened to 0700 if looser; false for anything else under that name.
bool PrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  // Opened without following a link, then looked at and changed through that very
  // descriptor: nothing can be swapped in between.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat status {};
  bool mine = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
  if (mine && (status.st_mode & 0077) != 0) {
    mine = ::fchmod(fd, 0700) == 0;
  }
  ::close(fd);
  return mine;
}

}  // namespace

std::optional<std::string> SessionSocketName() {
  const std::string uid = std::to_string(::getuid());
  std::string runtime = Environment("XDG_RUNTIME_DIR");
  std::string folder;
  if (!runtime.empty() && runtime.front() == '/') {
    folder = runtime + "/tressel";
  } else {
    folder = "/tmp/tressel-" + uid;
  }
  if (!PrivateFolder(folder)) {
    return std::nullopt;
  }
  // The session's displays: two desktops of one user differ in at least one.
  const std::string session = "wayland=" + Environment("WAYLAND_DISPLAY") +
                              "\nx11=" + Environment("DISPLAY") +
                              "\nsession=" + Environment("XDG_SESSION_ID");
  return folder + "/session-" + uid + "-" + NameDigest(session);
}

}  // namespace tressel::platform
