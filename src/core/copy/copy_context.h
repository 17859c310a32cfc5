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
// opened once for all the copies into it; and the folder the listing began at, from
// which the folders it listed are opened.
class CopyContext {
 public:
  // `listed`: what a listing made, or nullptr; it must outlive the context.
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
  // folder when it holds none). A folder the listing made is opened from the folder
  // the listing began at (itself opened as the user wrote it, once a run) down, name
  // by name, never through a link: a link or a file on the way since the listing
  // throws IoError (kErrorFolderReplaced), while whatever real folder stands there
  // now is the one opened. Any other text is opened as written, links in it followed,
  // since it is the user's own. The folder stays open for the next copy into it.
  // Throws IoError when it cannot be opened.
  const platform::Folder& FolderOf(std::string_view destination);

 private:
  platform::Folder OpenListed(std::string_view listing_folder, std::string_view below);

  const ListedFolders* listed_;
  std::vector<std::string> source_paths_;
  std::vector<platform::FileIdentity> sources_;  // sorted, without repeats
  std::string folder_text_;
  std::optional<platform::Folder> folder_;
  // The folder the listing began at, open once its first listed folder is reached.
  std::string listing_folder_text_;
  std::optional<platform::Folder> listing_folder_;
};

}  // namespace tressel::core
