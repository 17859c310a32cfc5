#include "core/startup/version_text.h"

#include "core/startup/os_error.h"
#include "platform/io_error.h"
#include "platform/process_paths.h"
#include "platform/read_only_file.h"

namespace tressel::core {

std::string VersionText(const FileVersion& version) {
  return std::to_string(version.most >> 16) + "." + std::to_string(version.most & 0xFFFF);
}

std::string FileVersionTextOf(const std::string& path) {
  try {
    const platform::ReadOnlyFile file(path);
    return VersionText(
        ReadElfVersion(file.Size(), [&file](std::uint64_t offset, std::span<std::byte> buffer) {
          return file.ReadAt(offset, buffer);
        }));
  } catch (const platform::IoError& error) {
    throw OsError(error.code());
  }
}

std::string FileVersionText() {
  std::string path;
  try {
    path = platform::ExecutablePath();
  } catch (const platform::IoError& error) {
    throw OsError(error.code());
  }
  return FileVersionTextOf(path);
}

}  // namespace tressel::core
