// The loop a user would script in C for the command line's job, as the reference of
// compare.sh: each source read once, then for each folder (one per line of LIST) and
// each source: open with O_TRUNC, write, close. --sync flushes everything at the end.
// --in-place opens without O_TRUNC and cuts the file to length after writing, as the
// fast copy does, with none of its checks: the floor that the fast copy is held to.
//
//   raw_copy_loop [--sync] [--in-place] LIST SOURCE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  int first = 1;
  bool sync = false;
  bool in_place = false;
  for (; first < argc; ++first) {
    const std::string option = argv[first];
    if (option == "--sync") {
      sync = true;
    } else if (option == "--in-place") {
      in_place = true;
    } else {
      break;
    }
  }
  if (argc - first < 2) {
    std::fputs("usage: raw_copy_loop [--sync] [--in-place] LIST SOURCE...\n", stderr);
    return 2;
  }
  std::vector<std::string> folders;
  std::ifstream list(argv[first]);
  for (std::string line; std::getline(list, line);) {
    folders.push_back(line);
  }
  struct Source {
    std::string name;
    std::string bytes;
  };
  std::vector<Source> sources;
  for (int i = first + 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string path = argv[i];
    sources.push_back(
        {path.substr(path.rfind('/') + 1), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  for (const std::string& folder : folders) {
    for (const Source& source : sources) {
      const std::string destination = folder + source.name;
      const int fd = ::open(destination.c_str(),
                            O_WRONLY | O_CREAT | (in_place ? 0 : O_TRUNC) | O_CLOEXEC, 0644);
      const auto size = static_cast<ssize_t>(source.bytes.size());
      if (fd < 0 || ::write(fd, source.bytes.data(), source.bytes.size()) != size ||
          (in_place && ::ftruncate(fd, size) != 0) || ::close(fd) != 0) {
        std::perror(destination.c_str());
        return 1;
      }
    }
  }
  if (sync) {
    ::sync();
  }
  return 0;
}
