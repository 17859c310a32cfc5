#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace tressel::platform {

// What an entry of a folder is, asked of the entry itself: a link is a link, never
// what it leads to.
enum class EntryType {
  kRegularFile,
  kFolder,
  kLink,  // a symbolic link; on Windows also a junction or mount point
  kFifo,
  kSocket,
  kCharacterDevice,
  kBlockDevice,
  kOther,
};

struct EntryStatus {
  EntryType type = EntryType::kOther;
  FileIdentity identity;
  std::int64_t size = 0;
  // The last change of its content, in nanoseconds since 1970 (UTC), as finely as
  // the file system keeps it.
  std::int64_t modified_ns = 0;
};

// An open folder. Its subfolders and the files in it are opened relative to it, never
// through a symbolic link: a folder renamed or replaced by a link after it was opened
// cannot send them anywhere else. Calls interrupted by a signal are retried.
class Folder {
 public:
  // Opens the folder that `path` names; it may end with separators, and empty means
  // the current folder. Links in `path` are followed as the system follows them:
  // the text is the user's. Throws IoError (the system's code; kErrorPathTooLong is
  // not checked here).
  static Folder Open(const std::string& path);

  // Opens the subfolder `name` of this folder, relative to it and never through a
  // symbolic link. Throws IoError: kErrorIsLink when `name` is a link, ENOTDIR
  // (ERROR_DIRECTORY) when it is no folder, ENOENT when there is none, EINVAL for a
  // name that is no single entry ("", ".", "..", or one with a separator).
  Folder OpenSubfolder(std::string_view name) const;

  // Opens the folder that `relative` names below this one: names, each followed by a
  // separator (the last one may be left off), each opened relative to the folder
  // before it, starting here, and each a folder itself: a link anywhere on the way is
  // never followed, so the folder reached lies below this one, whatever was put in
  // the tree since. Throws IoError: kErrorIsLink when a name on the way is a link (on
  // Windows also a junction or mount point), kErrorNotFolder when one is no folder,
  // kErrorNotFound when one is missing (or empty: two separators in a row), EINVAL
  // (ERROR_INVALID_NAME) for "." or "..". An empty `relative` opens this folder again.
  Folder OpenBelow(std::string_view relative) const;

  // Opens the folder `levels` above this one (1: its parent) through "..", not through
  // any path text: a folder that was moved meanwhile is not followed to its old place.
  // Throws IoError.
  Folder OpenAncestor(std::size_t levels) const;

  // The folder's identity, taken when it was opened.
  const FileIdentity& Identity() const noexcept { return identity_; }

  // The type and identity of the entry `name` of this folder, without following a
  // link; nullopt when there is no such entry or it cannot be asked.
  std::optional<EntryStatus> StatusOf(std::string_view name) const noexcept;

  // Removes the regular file `name` of this folder when it is still the file
  // `identity`: checked and removed through this folder, so that another folder put
  // in this one's place, a link or another file under the name is left alone.
  // Never throws; true when it removed the file.
  bool RemoveFileIfSame(std::string_view name, const FileIdentity& identity) const noexcept;

  // Gives the entry `from` of this folder the name `to` in the same folder, the entry
  // itself moved (a link stays a link, never followed). `replace`: whatever file is
  // under `to` goes; otherwise an entry there refuses the move (EEXIST). Throws
  // IoError, with `shown` naming the entry.
  void MoveEntry(std::string_view from, std::string_view to, bool replace,
                 const std::string& shown) const;

  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

#ifdef _WIN32
  using Handle = void*;
  // The folder's path text with a separator at its end: Win32 opens by path, and the
  // open handle (which does not share deletion) keeps that path naming this folder.
  const std::wstring& path() const noexcept {
    return path_;
  }
#else
  using Handle = int;
#endif
  // The system's handle: a descriptor here, a HANDLE on Windows.
  Handle native() const noexcept {
    return handle_;
  }

 private:
#ifdef _WIN32
  Folder(Handle handle, std::wstring path, FileIdentity identity) noexcept;
#else
  Folder(Handle handle, FileIdentity identity) noexcept;
#endif
  void Release() noexcept;

  Handle handle_;
#ifdef _WIN32
  std::wstring path_;
#endif
  FileIdentity identity_;
};

// Reads the entries of one folder, one at a time, in the order the system reports
// them; "." and ".." are passed over.
class DirectoryReader {
 public:
  // Reads the entries of `folder`, which must outlive the reader. A folder is read
  // once: a second reader of the same Folder starts where the first one stopped.
  explicit DirectoryReader(const Folder& folder);

  // Opens the folder `path` (as Folder::Open does) and reads it; empty when it cannot
  // be opened: it does not exist, is no folder, access is denied, the path is too long.
  static std::optional<DirectoryReader> Open(const std::string& path);

  DirectoryReader(DirectoryReader&&) noexcept;
  DirectoryReader& operator=(DirectoryReader&&) noexcept;
  ~DirectoryReader();

  // Moves to the next entry; false at the end. A read that fails midway ends the
  // folder like its end would.
  bool Next();

  // The current entry. The name stays valid until the next call of Next().
  std::string_view Name() const;
  // A name that begins with '.' here; the hidden attribute on Windows.
  bool IsHidden() const;
  // Always false here; the system attribute on Windows.
  bool IsSystem() const;
  // A folder itself, not a link to one (nor, on Windows, a junction). Asks the
  // system about the entry only when the listing did not say what it is.
  bool IsFolder();

  struct State;

 private:
  explicit DirectoryReader(std::unique_ptr<State> state) noexcept;

  std::unique_ptr<State> state_;
};

// The names of the entries of `folder` ("." and ".." left out), in the order the
// system gives them; empty when the folder cannot be read.
std::vector<std::string> EntryNamesIn(const std::string& folder);

// True when `path` names a folder (following links).
bool IsExistingFolder(const std::string& path);

}  // namespace tressel::platform
