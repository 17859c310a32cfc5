#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/file.h"

namespace tressel::platform {

// Brings what a run wrote to stable storage once, at its end, instead of file by file:
// one flush of each file system written to (syncfs), which costs about as much as the
// last file's flush alone. On Windows each file noted is flushed at once. Copies on
// several threads may note their files at once.
class FileSystemFlush {
 public:
  FileSystemFlush() = default;
  FileSystemFlush(const FileSystemFlush&) = delete;
  FileSystemFlush& operator=(const FileSystemFlush&) = delete;
  ~FileSystemFlush();

  // Notes the file system of `written`, a file still open whose identity is
  // `identity`.
  void Note(const File& written, const FileIdentity& identity);
  // Flushes every file system noted since the last call. Throws IoError for the
  // first that fails, after trying them all.
  void Flush();

 private:
  struct Noted {
    std::uint64_t device;
    int handle;
  };
  std::mutex mutex_;
  std::vector<Noted> noted_;
};

}  // namespace tressel::platform
