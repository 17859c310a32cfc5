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
// Several listings appended one after the other (folders named on the command line)
// are kept each with its own folder.
//
// Each entry is kept as a 64-bit hash of its text below that folder: 8 bytes an
// entry. Another text with the hash of a listed entry is opened as a listed one would
// be, which is the stricter way, never the looser.
class ListedFolders final : public ListingObserver {
 public:
  void Clear();

  // The next listing's entries are appended after those kept, with the folder it
  // begins at, instead of replacing them.
  void KeepForNextListing() { keep_for_next_ = true; }

  // Takes every folder text below `folder` for one the listing made: for a run whose
  // folder entries all come from a listing that began there and may still go on.
  // Nothing is kept per entry, so several threads may look up at once from here on.
  void TakeEveryFolderBelow(std::string_view folder);

  // ListingObserver
  void Began(std::string_view folder) override;
  void Listed(std::string_view entry) override;

  // The folder the last listing began at, as its entries begin with it (separator
  // included; empty for the current folder, or when nothing was listed).
  const std::string& folder() const;

  // Where a listing made the entry `folder_text`: the folder it began at and the
  // part below it.
  struct Place {
    std::string_view folder;
    std::string_view below;
  };
  // nullopt for a text that no listing kept here made.
  std::optional<Place> PlaceOf(std::string_view folder_text) const;

  // The part of `folder_text` below folder() when the listing made that entry; nullopt
  // for any other text.
  std::optional<std::string_view> PartBelow(std::string_view folder_text) const;

  // Readies the look-ups now, so that several threads may call PartBelow() at once
  // until the next change.
  void PrepareLookUps() const;

 private:
  struct Listing {
    std::string folder;
    // Appended in listing order and sorted at the first look-up.
    mutable std::vector<std::uint64_t> hashes;
    mutable bool sorted = true;
    bool every_folder_below = false;
  };
  std::optional<std::string_view> PartBelowIn(const Listing& listing,
                                              std::string_view folder_text) const;

  std::vector<Listing> listings_;
  bool keep_for_next_ = false;
};

}  // namespace tressel::core
