#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/file_identity.h"

namespace tressel::platform {

// An open file, closed when the object ends. Every failure throws IoError; calls
// interrupted by a signal are retried.
class File {
 public:
  // Opens an existing file for reading and writing (shared for both where the
  // platform has share modes). Never creates anything.
  static File OpenExisting(const std::string& path);

  // Creates `path` for reading and writing, or empties the file already there.
  // When the file there is `unless_same_as`, nothing is touched and nullopt comes
  // back: emptying it would destroy the very file that was to be copied.
  static std::optional<File> CreateAlways(const std::string& path,
                                          std::optional<FileIdentity> unless_same_as = {});

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes what is still open; a failure here cannot be reported

  struct Status {
    FileIdentity identity;
    std::int64_t size = 0;
    bool regular = false;  // a plain file, not a device, pipe or folder
  };
  Status GetStatus() const;

  // Reads up to buffer.size() bytes; returns how many, 0 at the end of the file.
  std::size_t Read(std::span<std::byte> buffer);
  // Writes all of `data`, or throws (kErrorShortWrite when the system takes no more).
  void Write(std::span<const std::byte> data);
  // Closes the file and reports a failing close.
  void Close();

  const std::string& path() const noexcept { return path_; }

 private:
#ifdef _WIN32
  using Handle = void*;
#else
  using Handle = int;
#endif
  File(Handle handle, std::string path) noexcept;
  void Release() noexcept;

  Handle handle_;
  std::string path_;
};

// Removes the plain file at `path` when it is still the file `identity` names.
// Used to take back a half-written copy: a device or another file that has taken
// its place meanwhile is left alone. Never throws.
void RemoveFileIfSame(const std::string& path, const FileIdentity& identity) noexcept;

}  // namespace tressel::platform
