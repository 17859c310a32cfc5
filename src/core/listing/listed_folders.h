#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/collect_subfolders.h"

namespace tressel::core {

// Which folder entries a listing made, and the folder it began at, so that a copy run
// opens each listed folder from there down, name by name, never through a link: a
// link or a file put in the tree after the listing (a tree that others can write)
// cannot lead a copy elsewhere, while a folder deleted and made again in its place is
// a folder like any other and gets its copies. Entries the user gave (F7, or an entry
// edited in the list) are not among them and are opened as they are written.
//
// Each entry is kept as a 64-bit hash of its text below that folder: 8 bytes an
// entry. Another text with the hash of a listed entry is opened as a listed one would
// be, which is the stricter way, never the looser.
class ListedFolders final : public ListingObserver {
 public:
  void Clear();

  // Takes every folder text below `folder` for one the listing made: for a run whose
  // folder entries all come from a listing that began there and may still go on.
  // Nothing is kept per entry, so several threads may look up at once from here on.
  void TakeEveryFolderBelow(std::string_view folder);

  // ListingObserver
  void Began(std::string_view folder) override;
  void Listed(std::string_view entry) override;

  // The folder the listing began at, as its entries begin with it (separator
  // included; empty for the current folder).
  const std::string& folder() const { return folder_; }

  // The part of `folder_text` below folder() when the listing made that entry; nullopt
  // for any other text.
  std::optional<std::string_view> PartBelow(std::string_view folder_text) const;

  // Readies the look-ups now, so that several threads may call PartBelow() at once
  // until the next change.
  void PrepareLookUps() const;

 private:
  std::string folder_;
  // Appended in listing order and sorted at the first look-up.
  mutable std::vector<std::uint64_t> hashes_;
  mutable bool sorted_ = true;
  bool every_folder_below_ = false;
};

}  // namespace tressel::core
