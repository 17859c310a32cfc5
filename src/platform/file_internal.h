#pragma once

// What both branches of the file layer share; not part of its interface.
#include <string>

namespace tressel::platform::internal {

// The code that the test seam of file.h has File::Close() report for `path`; 0 when
// no hook is set or the hook lets the close pass.
int InjectedCloseFailure(const std::string& path) noexcept;

}  // namespace tressel::platform::internal

#include "platform/directory.h"

namespace tressel::platform::internal {

// Returns for a regular file; throws the IoError that refuses to write anything else
// under `path` (a link, folder, FIFO, socket or device).
void RefuseUnlessRegular(EntryType type, const std::string& path);

}  // namespace tressel::platform::internal
