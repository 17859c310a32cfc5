// A file system that fails a close, for tressel-copy run as a process: preloaded
// (LD_PRELOAD), this close() closes the descriptor as usual and then reports EIO
// when the file's path ends with one of the ':'-separated suffixes in the
// environment variable TRESSEL_TEST_FAIL_CLOSE, as NFS or a FUSE file system reports
// a write that failed late. Nothing of it is linked into the programs themselves.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool PathOfMatches(int fd) {
  const char* suffixes = std::getenv("TRESSEL_TEST_FAIL_CLOSE");
  if (suffixes == nullptr || *suffixes == '\0') {
    return false;
  }
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = ::readlink(link, path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) {
    return false;
  }
  const std::string_view file(path, static_cast<std::size_t>(n));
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

}  // namespace

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const Close real_close = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
  const int saved = errno;
  const bool fail = PathOfMatches(fd);
  errno = saved;
  const int result = real_close(fd);
  if (result == 0 && fail) {
    errno = EIO;
    return -1;
  }
  return result;
}
