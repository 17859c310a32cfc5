#include "platform/whole_file.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "platform/file.h"
#include "platform/io_error.h"

namespace tressel::platform {

std::optional<std::string> ReadWholeFile(const std::string& path, std::uint64_t largest) {
  largest = std::min(largest, kAnySize);
  try {
    File file = File::OpenForReading(path);
    const std::int64_t size = file.GetStatus().size;
    if (size < 0 || static_cast<std::uint64_t>(size) > largest) {
      return std::nullopt;
    }
    // Room for one byte more than the file holds, so that its end shows as a short
    // read. The size is only a hint (the file may grow meanwhile): a file that fills
    // the room gets more, up to one byte beyond `largest`, and no more is read.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
      const std::size_t n = file.Read(std::as_writable_bytes(std::span(bytes).subspan(done)));
      if (n == 0) {
        break;
      }
      done += n;
      if (done == bytes.size()) {
        if (done > largest) {
          return std::nullopt;
        }
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(largest + 1, 2 * done)));
      }
    }
    bytes.resize(done);
    return bytes;
  } catch (const IoError&) {
    return std::nullopt;
  }
}

}  // namespace tressel::platform
