#include "core/listing/collect_subfolders.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/path_text.h"

namespace tressel::core {

namespace {

using platform::DirectoryReader;
using platform::FileIdentity;

bool Passes(DirectoryReader& reader, int filter) {
  if (reader.IsHidden() && (filter & kAttributeHidden) == 0) {
    return false;
  }
  if (reader.IsSystem() && (filter & kAttributeSystem) == 0) {
    return false;
  }
  return (filter & kAttributeDirectory) != 0 || !reader.IsFolder();
}

// Bytes of the character that starts at `text[i]`: a UTF-8 sequence, or one byte
// that is not part of one.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  std::size_t length = 1;
  while (length < 4 && i + length < text.size() &&
         (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return static_cast<unsigned char>(text[i]) >= 0xC0 ? length : 1;
}

// '*' matches any run of characters, '?' exactly one; everything else itself.
// Linear backtracking on the last '*': no exponential blow-up on long names.
bool MatchesMask(std::string_view mask, std::string_view name) {
  std::size_t m = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star_mask;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star_mask = ++m;
      star_name = n;
    } else if (m < mask.size() && mask[m] == '?') {
      ++m;
      n += CharacterLength(name, n);
    } else if (m < mask.size() && mask[m] == name[n]) {
      ++m;
      ++n;
    } else if (star_mask) {
      m = *star_mask;
      star_name += CharacterLength(name, star_name);
      n = star_name;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') {
    ++m;
  }
  return m == mask.size();
}

// The subfolders of one folder on the path being walked, still to be visited.
struct Level {
  std::size_t path_length = 0;  // the folder's own path, a prefix of the walk's buffer
  std::optional<FileIdentity> identity;
  std::string names;  // the subfolders' names back to back
  struct Name {
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::vector<Name> order;
  std::size_t next = 0;

  void Reset(std::size_t length, std::optional<FileIdentity> id) {
    path_length = length;
    identity = id;
    names.clear();
    order.clear();
    next = 0;
  }

  std::string_view NameAt(std::size_t i) const {
    return std::string_view(names).substr(order[i].offset, order[i].length);
  }

  // Keeps the folders that pass the filter, in byte order of their names.
  void Read(DirectoryReader& reader, int filter) {
    while (reader.Next()) {
      if (!Passes(reader, filter) || !reader.IsFolder()) {
        continue;
      }
      const std::string_view name = reader.Name();
      order.push_back(
          {static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(name.size())});
      names += name;
    }
    std::sort(order.begin(), order.end(), [this](const Name& a, const Name& b) {
      return std::string_view(names).substr(a.offset, a.length) <
             std::string_view(names).substr(b.offset, b.length);
    });
  }
};

class FolderWalk {
 public:
  FolderWalk(std::string folder, int filter, FolderListTarget& target, bool store_full_paths,
             bool walk_subfolders, int max_depth)
      : path_(std::move(folder)),
        root_length_(path_.size()),
        filter_(filter),
        target_(target),
        store_full_paths_(store_full_paths),
        walk_subfolders_(walk_subfolders),
        max_depth_(max_depth) {}

  // One path buffer grows by a name on the way down and is cut back on the way
  // up; the levels' vectors are reused, so a walk allocates little beyond what
  // it hands to the target.
  void Run() {
    std::optional<DirectoryReader> root = DirectoryReader::Open(path_);
    if (!root) {
      return;
    }
    std::vector<Level> levels(1);
    levels[0].Reset(path_.size(), root->Identity());
    levels[0].Read(*root, filter_);
    root.reset();

    std::size_t top = 0;
    for (;;) {
      Level& level = levels[top];
      if (level.next == level.order.size()) {
        if (top == 0) {
          return;
        }
        --top;
        continue;
      }
      path_.resize(level.path_length);
      path_ += level.NameAt(level.next++);
      path_ += platform::kSeparator;
      const int depth = static_cast<int>(top) + 1;

      std::optional<DirectoryReader> reader = DirectoryReader::Open(path_);
      std::optional<FileIdentity> identity;
      if (reader) {
        identity = reader->Identity();
        if (IsOnPath(levels, top, identity)) {
          continue;
        }
      }
      target_.Append(store_full_paths_ ? path_ : path_.substr(root_length_));
      const bool deeper = walk_subfolders_ && (max_depth_ <= 0 || depth < max_depth_);
      if (!reader || !deeper) {
        continue;
      }
      if (levels.size() == top + 1) {
        levels.emplace_back();
      }
      Level& below = levels[top + 1];
      below.Reset(path_.size(), identity);
      below.Read(*reader, filter_);
      reader.reset();  // one folder open at a time, however deep the tree
      ++top;
    }
  }

  // Appends F's entries whose names match `mask`.
  void AppendMatches(std::string_view mask) {
    if (mask.empty()) {
      return;
    }
    path_.resize(root_length_);
    std::optional<DirectoryReader> reader = DirectoryReader::Open(path_);
    if (!reader) {
      return;
    }
    std::vector<std::string> names;
    while (reader->Next()) {
      if (Passes(*reader, filter_) && MatchesMask(mask, reader->Name())) {
        names.emplace_back(reader->Name());
      }
    }
    reader.reset();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      target_.Append(store_full_paths_ ? path_ + name : name);
    }
  }

 private:
  // Whether a folder of `identity` is the listed folder or one of the folders
  // on the way down to the level `top`.
  static bool IsOnPath(const std::vector<Level>& levels, std::size_t top,
                       const std::optional<FileIdentity>& identity) {
    if (!identity) {
      return false;
    }
    for (std::size_t i = 0; i <= top; ++i) {
      if (levels[i].identity == identity) {
        return true;
      }
    }
    return false;
  }

  std::string path_;
  std::size_t root_length_;
  int filter_;
  FolderListTarget& target_;
  bool store_full_paths_;
  bool walk_subfolders_;
  int max_depth_;
};

}  // namespace

void CollectSubfolders(std::string_view listing_text, int attribute_filter,
                       FolderListTarget& target, bool store_full_paths, bool walk_subfolders,
                       int max_depth) {
  target.Clear();

  std::size_t cut = listing_text.size();
  while (cut > 0 && !platform::IsNameBoundary(listing_text[cut - 1])) {
    --cut;
  }
  std::string folder(listing_text.substr(0, cut));
  const std::string_view mask = listing_text.substr(cut);
  if (!folder.empty() && folder.back() != platform::kSeparator) {
    folder += platform::kSeparator;
  }

  FolderWalk walk(std::move(folder), attribute_filter, target, store_full_paths, walk_subfolders,
                  max_depth);
  walk.Run();
  walk.AppendMatches(mask);
}

}  // namespace tressel::core
