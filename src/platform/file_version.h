#pragma once

#include <cstdint>
#include <string>

namespace tressel::platform {

// The four-part file version as an executable carries it: the first two parts in
// the high and low 16 bits of `most`, the last two in those of `least`.
struct FileVersion {
  std::uint32_t most = 0;
  std::uint32_t least = 0;

  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The file version of the executable at `path`, from the version data the build
// gives it (an ELF note on Linux, the VERSIONINFO resource on Windows). Throws
// IoError with the system's code when the file cannot be read or carries none.
FileVersion ReadFileVersion(const std::string& path);

}  // namespace tressel::platform
