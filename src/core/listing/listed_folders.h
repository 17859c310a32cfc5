#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/listing/collect_subfolders.h"
#include "platform/file_identity.h"

namespace tressel::core {

// The identity of each folder a listing appended, by the text of its entry, so that a
// copy run can tell the folder the listing saw from one that has taken its place
// since (a link to a folder elsewhere, say, planted in a tree that others can write).
// Entries the user gave (F7) have no record, and are opened as they are written.
//
// Texts are kept as 64-bit hashes beside the identities: 24 bytes an entry. Two texts
// with the same hash share their records, and a folder passes when it is any of them,
// so a collision can only let a copy into another folder that the listing saw.
class ListedFolders final : public ListingObserver {
 public:
  void Clear();

  // ListingObserver
  void Listed(std::string_view entry, const platform::FileIdentity& folder) override;

  // False when the listing saw a folder at the text `folder_text` and `opened` is not
  // that folder; true when it is, or when the listing saw nothing at that text.
  bool IsAsListed(std::string_view folder_text, const platform::FileIdentity& opened) const;

  bool empty() const { return records_.empty(); }

 private:
  struct Record {
    std::uint64_t hash;
    platform::FileIdentity identity;
  };

  // Records are appended in listing order and sorted by hash at the first look-up.
  mutable std::vector<Record> records_;
  mutable bool sorted_ = true;
};

}  // namespace tressel::core
