// Windows branch: no call flushes a whole volume without administrator rights, so
// each file is flushed when it is noted.
#include <windows.h>

#include "platform/file_system_flush.h"
#include "platform/io_error.h"

namespace tressel::platform {

FileSystemFlush::~FileSystemFlush() = default;

void FileSystemFlush::Note(const File& written, const FileIdentity&) {
  if (!::FlushFileBuffers(written.native())) {
    throw IoError(static_cast<int>(::GetLastError()), written.path());
  }
}

void FileSystemFlush::Flush() {}

}  // namespace tressel::platform
