#pragma once

// What both branches of the file layer share; not part of its interface.
#include <string>

namespace tressel::platform::internal {

// The code that the test seam of file.h has File::Close() report for `path`; 0 when
// no hook is set or the hook lets the close pass.
int InjectedCloseFailure(const std::string& path) noexcept;

}  // namespace tressel::platform::internal

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/directory.h"
#include "platform/path_text.h"

namespace tressel::platform::internal {

// A Windows FILETIME (100 ns units since 1601) as nanoseconds since 1970.
constexpr std::int64_t NanosecondsSince1970(std::uint64_t file_time) {
  constexpr std::int64_t kUnitsFrom1601To1970 = 116'444'736'000'000'000;
  return (static_cast<std::int64_t>(file_time) - kUnitsFrom1601To1970) * 100;
}

// Folder::OpenBelow name by name: one OpenSubfolder a name. What Windows does, and
// what Linux falls back to where the system has no openat2 (or refuses it).
Folder OpenBelowNameByName(const Folder& from, std::string_view relative);

// Calls `visit` with each name of `relative` (names each followed by the separator,
// the last one or not), in order, while it returns true; false when it stopped.
template <class Visit>
bool EachName(std::string_view relative, Visit&& visit) {
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find(kSeparator, start);
    if (end == std::string_view::npos) {
      end = relative.size();
    }
    if (!visit(relative.substr(start, end - start))) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Returns for a regular file; throws the IoError that refuses to write anything else
// under `path` (a link, folder, FIFO, socket or device).
void RefuseUnlessRegular(EntryType type, const std::string& path);

}  // namespace tressel::platform::internal

#ifndef _WIN32
namespace tressel::platform::internal {

// True when the descriptor `fd` was set not to wait (O_NONBLOCK) and now waits as
// usual: a call that answered EAGAIN is then repeated. False when it waited already
// (or cannot be changed), so that EAGAIN stays a failure.
bool WaitFromNowOn(int fd) noexcept;

}  // namespace tressel::platform::internal
#endif

#ifdef _WIN32
#include <cstdint>

namespace tressel::platform::internal {

// Whether creating a file with ordinary attributes may empty an existing file that
// carries `attributes` (FILE_ATTRIBUTE_* bits). CREATE_ALWAYS with
// FILE_ATTRIBUTE_NORMAL refuses a hidden or system file with ERROR_ACCESS_DENIED, and
// a read-only one cannot be opened for writing; the file layer opens with
// OPEN_ALWAYS (it compares identities before emptying) and holds to the same rule.
bool CreateMayReplace(std::uint32_t attributes) noexcept;

// Whether a folder entry with `attributes` and, when it is a reparse point,
// `reparse_tag` is a folder the listing enters: links, junctions and mount points
// carry the directory attribute too, and are never entered.
bool ListsAsFolder(std::uint32_t attributes, std::uint32_t reparse_tag) noexcept;

}  // namespace tressel::platform::internal
#endif
