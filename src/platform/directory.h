#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace tressel::platform {

// Reads the entries of one folder, one at a time, in the order the system reports
// them; "." and ".." are passed over. The folder is open while the reader lives.
class DirectoryReader {
 public:
  // Opens the folder `path` (which may end with a separator; empty means the
  // current folder). Empty when it cannot be read: it does not exist, is no
  // folder, access is denied, the path is too long.
  static std::optional<DirectoryReader> Open(const std::string& path);

  DirectoryReader(DirectoryReader&&) noexcept;
  DirectoryReader& operator=(DirectoryReader&&) noexcept;
  ~DirectoryReader();

  // The folder's own identity; empty where the system cannot tell it.
  std::optional<FileIdentity> Identity() const;

  // Moves to the next entry; false at the end. A read that fails midway ends the
  // folder like its end would.
  bool Next();

  // The current entry. The name stays valid until the next call of Next().
  std::string_view Name() const;
  // A name that begins with '.' here; the hidden attribute on Windows.
  bool IsHidden() const;
  // Always false here; the system attribute on Windows.
  bool IsSystem() const;
  // A folder, or a link that leads to one. Asks the system about the entry only
  // when the listing did not say what it is (links, some file systems).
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
