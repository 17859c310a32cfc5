#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/list_views.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_identity.h"

namespace tressel::core {

class ListedFolders;

// What the copies of one run share: the identities of the run's sources, so that no
// source is ever written over by another of its name; the folder of the destinations,
// opened once for all the copies into it; and what the listing saw of that folder.
class CopyContext {
 public:
  // `listed`: the identities a listing saw, or nullptr; it must outlive the context.
  explicit CopyContext(const ListedFolders* listed = nullptr) : listed_(listed) {}

  // Takes the identities of the files that `sources` names, following links as
  // opening them does; a source that cannot be looked at has none. They are taken
  // again only when the paths differ from the last call's.
  void ProtectSources(const SourcePaths& sources);
  void ProtectSources(std::span<const std::string> paths);

  // The files a copy of the source `source` must keep as they are: that source and
  // every source of the run.
  platform::KeptFiles KeptWith(const platform::FileIdentity& source) const {
    return {source, sources_};
  }

  // The open folder of `destination`: its text up to the last separator (the current
  // folder when it holds none), opened as written, links in it followed, since a
  // folder entry may be the user's own text. When the listing saw a folder at that
  // text, the folder opened must be that very one, else IoError
  // (kErrorFolderReplaced). The folder stays open for the next copy into it. Throws
  // IoError when it cannot be opened.
  const platform::Folder& FolderOf(std::string_view destination);

 private:
  const ListedFolders* listed_;
  std::vector<std::string> source_paths_;
  std::vector<platform::FileIdentity> sources_;  // sorted, without repeats
  std::string folder_text_;
  std::optional<platform::Folder> folder_;
};

}  // namespace tressel::core
