#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tressel::platform {

// A file opened for reading only, read at chosen offsets; closed when the object
// ends. A running executable can be opened this way (not for writing). Failures
// throw IoError.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  std::uint64_t Size() const;
  // Reads up to buffer.size() bytes at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) const;

 private:
#ifdef _WIN32
  void* handle_;
#else
  int handle_;
#endif
  std::string path_;
};

}  // namespace tressel::platform
