#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace tressel::platform {

class Folder;

// Files whose content a write must leave as it is: one file, and any of a sorted list.
struct KeptFiles {
  std::optional<FileIdentity> one;
  std::span<const FileIdentity> sorted;

  bool Contains(const FileIdentity& identity) const;
};

// An open file, closed when the object ends. Every failure throws IoError; calls
// interrupted by a signal are retried.
class File {
 public:
  // Opens an existing file for reading and writing (shared for both where the
  // platform has share modes). Never creates anything.
  static File OpenExisting(const std::string& path);

  // Creates `path` for reading and writing, or empties the file already there.
  // When the file there is `unless_same_as`, nothing is touched and nullopt comes
  // back: emptying it would destroy the very file that was to be copied. Like
  // CreateIn(), it never goes through a symbolic link at the end of `path` and
  // empties only a regular file: a link, folder, FIFO, socket or device there throws
  // IoError (kErrorIsLink, kErrorIsFolder, kErrorNotRegularFile) untouched.
  static std::optional<File> CreateAlways(const std::string& path,
                                          std::optional<FileIdentity> unless_same_as = {});

  // What CreateIn() is told besides the name.
  struct CreateRules {
    // The permission bits of a file that CreateIn() creates, before the umask takes
    // its share (as open() applies it); a file already there keeps its own. Only
    // the bits 0777 count. Not used on Windows.
    std::uint32_t permissions = 0666;
    // Files that must keep their content: when the file under the name is one of
    // them, nothing is touched and CreateIn() gives nullopt.
    KeptFiles keep;
    // False: a file already there keeps its bytes, to be written over from its start
    // and cut to length with SetLength(). Emptying it first makes some file systems
    // (ext4) push it to disk when it is closed, which costs far more than the copy.
    bool empty_existing = true;
  };

  // A file that CreateIn() opened, with the identity it had then: known before any
  // write or close, so that a failed copy can still be told from another file.
  struct Created;

  // Opens the file `name` of `folder` for reading and writing, creating it when there
  // is none, and empties it. It is opened relative to `folder`, never through a
  // symbolic link, and only as a regular file: a link, folder, FIFO, socket or device
  // under the name throws IoError (kErrorIsLink, kErrorIsFolder, kErrorNotRegularFile)
  // without having been written, emptied or waited on. The same and the regular-file
  // tests come before the file is emptied. `path` names the file in messages.
  static std::optional<Created> CreateIn(const Folder& folder, std::string_view name,
                                         const std::string& path, const CreateRules& rules);

  // Creates the file `name` of `folder` with the same care as CreateIn(); nullopt,
  // touching nothing, when anything at all (a link included) is already there.
  static std::optional<Created> CreateNewIn(const Folder& folder, std::string_view name,
                                            const std::string& path, std::uint32_t permissions);

  // Opens an existing regular file for reading only; anything else throws IoError
  // (kErrorIsFolder, kErrorNotRegularFile) without waiting on a FIFO or opening a
  // device's driver for more than a look.
  static File OpenForReading(const std::string& path);

  // Opens the regular file `name` of `folder` for reading only, relative to the
  // folder and never through a symbolic link; anything else under the name throws
  // IoError (kErrorIsLink, kErrorIsFolder, kErrorNotRegularFile) without a device or
  // FIFO being opened for more than a look. `path` names it in messages.
  static File OpenInForReading(const Folder& folder, std::string_view name,
                               const std::string& path);

  // Opens the entry `name` of `folder` for reading only, relative to the folder and
  // never through a symbolic link nor waiting on a FIFO, without a look of its own:
  // for a caller that has just looked at the entry (Folder::StatusOf) and wants only
  // to read its bytes. One system call fewer than OpenInForReading() where the system
  // allows (what took the name since the look is read as it is). Throws IoError.
  static File OpenInAfterLook(const Folder& folder, std::string_view name, const std::string& path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes what is still open; a failure here cannot be reported

  struct Status {
    FileIdentity identity;
    std::int64_t size = 0;
    bool regular = false;              // a plain file, not a device, pipe or folder
    std::uint32_t permissions = 0666;  // the bits 0777 of its mode; 0666 on Windows
    std::int64_t modified_ns = 0;      // as EntryStatus::modified_ns
  };
  Status GetStatus() const;

  // Reads up to buffer.size() bytes; returns how many, 0 at the end of the file.
  std::size_t Read(std::span<std::byte> buffer);
  // Writes all of `data`, or throws (kErrorShortWrite when the system takes no more).
  void Write(std::span<const std::byte> data);
  // Moves up to `count` bytes from this file's position to `output`'s inside the
  // system, without passing them through the program; both positions advance.
  // Returns how many (0 at the end of this file), or nullopt when the system cannot
  // do it for this pair of files (other file systems, say): read and write then.
  std::optional<std::size_t> CopyTo(File& output, std::size_t count);
  // Makes the file `length` bytes long: cut, or extended with zeros.
  void SetLength(std::int64_t length);

  // Closes the file and reports a failing close. The file is closed either way:
  // Linux releases the descriptor even when close() reports an error (a write that
  // failed late, on NFS or a FUSE file system, say).
  void Close();

  const std::string& path() const noexcept { return path_; }

#ifdef _WIN32
  using Handle = void*;
#else
  using Handle = int;
#endif
  // The system's handle: a descriptor here, a HANDLE on Windows.
  Handle native() const noexcept {
    return handle_;
  }

 private:
  File(Handle handle, std::string path) noexcept;
  void Release() noexcept;

  Handle handle_;
  std::string path_;
};

struct File::Created {
  File file;
  FileIdentity identity;
  // Its length when it was opened: 0 when it was made or emptied. A copy written over
  // it from its start needs cutting only when this is longer than the copy.
  std::int64_t length = 0;
  // The file was made by this open: nothing was under its name before.
  bool made = false;
};

// Takes back a file that CreateIn() or CreateNewIn() opened and a copy then failed to
// finish: closes it, and removes `name` from `folder` only when it is still that file
// (by the identity known since the open, also when a failed close released the file
// already). Never throws.
void TakeBackCreated(std::optional<File::Created>& created, const Folder& folder,
                     std::string_view name) noexcept;

// The identity of the file `path` names, following links as opening it would;
// nullopt when it cannot be had.
std::optional<FileIdentity> IdentityOfFile(const std::string& path) noexcept;

// Test seam: a file system that fails a close. When a hook is set, File::Close()
// calls it with the file's path after the system has closed the file; a code other
// than 0 is then reported as the close's failure, exactly as when the system reports
// one. nullptr (the default) takes the hook away.
using CloseFailureHook = int (*)(const std::string& path);
void SetCloseFailureHookForTesting(CloseFailureHook hook) noexcept;

}  // namespace tressel::platform
