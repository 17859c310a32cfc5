#pragma once

// Trees that try to make a copy run write where it was not asked to: links, special
// files, aliases of folders, a source in a destination folder, a failing close. The
// same table runs through the core (tests/core/hostile_trees_test.cpp) and through
// tressel-copy as a process (tests/cli/hostile_trees_test.cpp); both compare what is
// on disk afterwards, inside the tree and outside it, with what was there before.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tressel::test {

// The folders of one case, all below one temporary folder.
struct CasePaths {
  std::filesystem::path base;
  std::string tree;     // base/tree: the folder that is listed and filled
  std::string outside;  // base/outside: what no run may change
  std::string sources;  // base/sources
};

// A file that the run leaves behind, new or replaced: path relative to `base`.
struct WrittenFile {
  std::string path;
  std::string content;
  unsigned mode;  // permission bits
};

// What a case's builder made, and what it expects of a run over it.
struct BuiltTree {
  std::vector<std::string> sources;  // the run's sources, in order (absolute paths)
  std::vector<std::string> listed;   // the listing's entries, below tree/, in order
  std::vector<WrittenFile> written;  // every file the run writes; nothing else changes
  std::vector<std::string> removed;  // files (relative to base) the run takes away
  int failed = 0;                    // copies that fail
  int skipped = 0;                   // copies skipped as a source of the run
  // Paths (relative to base) whose contents the snapshots leave out: mount points,
  // which show what is already taken below their real place.
  std::vector<std::string> unwalked;
  std::vector<std::string> mounts;  // taken away before the folder is removed
  std::string skip;                 // why this machine cannot build the case
};

struct HostileCase {
  const char* name;
  std::function<BuiltTree(const CasePaths&)> build;
  // Path suffixes of files whose close fails (the platform layer's seam in the core,
  // a preloaded close() for the process).
  std::vector<std::string> fail_close = {};
  mode_t umask = 022;
  // Seconds a run may take before it counts as hung.
  int timeout_seconds = 60;
};

const std::vector<HostileCase>& HostileCases();

// Names the case in failure messages.
inline void PrintTo(const HostileCase& hostile_case, std::ostream* os) {
  *os << hostile_case.name;
}

// Makes a case's folders below a new temporary folder and builds its tree; removes it
// all (mounts first) when it ends.
class HostileTree {
 public:
  explicit HostileTree(const HostileCase& hostile_case);
  ~HostileTree();
  HostileTree(const HostileTree&) = delete;
  HostileTree& operator=(const HostileTree&) = delete;

  const CasePaths& paths() const { return paths_; }
  const BuiltTree& built() const { return built_; }
  // The listing text as the window builds it: the tree's folder and a separator.
  std::string ListingText() const { return paths_.tree + "/"; }
  // The listing's entries as full texts.
  std::vector<std::string> ListedEntries() const;

  // Everything below `base` now, as TakeSnapshot() gives it.
  std::map<std::string, std::string> SnapshotNow() const;
  // What the snapshot must be after a run: the one taken after building, with the
  // written files put in.
  std::map<std::string, std::string> ExpectedAfterRun() const;

 private:
  CasePaths paths_;
  BuiltTree built_;
  std::map<std::string, std::string> before_;
};

// Everything below `root`, links never followed, by path relative to `root`: type,
// permission bits, and the content of a file, the target of a link or the number of
// a device. Paths listed in `unwalked` are described but not entered.
std::map<std::string, std::string> TakeSnapshot(const std::filesystem::path& root,
                                                const std::vector<std::string>& unwalked);

// The lines on which two snapshots differ, for a failure message.
std::string SnapshotDifference(const std::map<std::string, std::string>& expected,
                               const std::map<std::string, std::string>& actual);

// Whether the file `path` ends with one of `suffixes`.
bool EndsWithAny(const std::string& path, const std::vector<std::string>& suffixes);

}  // namespace tressel::test
