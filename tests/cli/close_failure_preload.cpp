// A file system that fails a close, for tressel-copy run as a process: preloaded
// (LD_PRELOAD), this close() closes the descriptor as usual and then reports EIO
// when the file's path ends with one of the ':'-separated suffixes in the
// environment variable TRESSEL_TEST_FAIL_CLOSE, as NFS or a FUSE file system reports
// a write that failed late. Nothing of it is linked into the programs themselves.
//
// It also plays another writer in the tree, between two copies of one run: after the
// first close of a file whose path ends with TRESSEL_TEST_CHANGE_AFTER, the folder
// TRESSEL_TEST_CHANGE_FOLDER is moved aside (its name + "-moved") and in its place
// TRESSEL_TEST_CHANGE_TO puts "link:TARGET" (a symbolic link to TARGET), "folder" (a
// new empty folder) or "file" (a regular file).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using Close = int (*)(int);

// The path of the file open as `fd`; false when it cannot be had.
bool PathOf(int fd, char (&path)[4096], std::string_view& file) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) {
    return false;
  }
  file = std::string_view(path, static_cast<std::size_t>(n));
  return true;
}

bool PathOfMatches(int fd) {
  const char* suffixes = std::getenv("TRESSEL_TEST_FAIL_CLOSE");
  if (suffixes == nullptr || *suffixes == '\0') {
    return false;
  }
  char path[4096];
  std::string_view file;
  if (!PathOf(fd, path, file)) {
    return false;
  }
  std::string_view rest(suffixes);
  while (!rest.empty()) {
    const std::size_t cut = rest.find(':');
    const std::string_view suffix = rest.substr(0, cut);
    if (!suffix.empty() && file.ends_with(suffix)) {
      return true;
    }
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  return false;
}

// True, once, when `fd` is the file after whose close the tree changes.
bool ChangesTheTree(int fd) {
  static bool changed = false;
  const char* after = std::getenv("TRESSEL_TEST_CHANGE_AFTER");
  if (changed || after == nullptr || *after == '\0') {
    return false;
  }
  char path[4096];
  std::string_view file;
  changed = PathOf(fd, path, file) && file.ends_with(after);
  return changed;
}

void ChangeTheTree(Close real_close) {
  const char* folder = std::getenv("TRESSEL_TEST_CHANGE_FOLDER");
  const char* to = std::getenv("TRESSEL_TEST_CHANGE_TO");
  if (folder == nullptr || to == nullptr) {
    return;
  }
  char moved[4096];
  std::snprintf(moved, sizeof moved, "%s-moved", folder);
  if (::rename(folder, moved) != 0) {
    return;
  }
  const std::string_view change(to);
  if (change.starts_with("link:")) {
    ::symlink(to + 5, folder);
  } else if (change == "folder") {
    ::mkdir(folder, 0755);
  } else if (change == "file") {
    const int fd = ::open(folder, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      real_close(fd);
    }
  }
}

}  // namespace

extern "C" int close(int fd) {
  static const Close real_close = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
  const int saved = errno;
  const bool fail = PathOfMatches(fd);
  const bool change = ChangesTheTree(fd);
  errno = saved;
  const int result = real_close(fd);
  if (change) {
    const int closed = errno;
    ChangeTheTree(real_close);
    errno = closed;
  }
  if (result == 0 && fail) {
    errno = EIO;
    return -1;
  }
  return result;
}
