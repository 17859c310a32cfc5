/*
 * Builds folder trees that could lead a recursive copy astray, each with the outcome expected of
 * the run. A case's function fills the folders tree, outside and sources below a temporary base,
 * and returns the sources, the folders to be listed, the files to be written or removed and the
 * counts of failures and skips. HostileTree runs that function and then takes a snapshot of the
 * whole base, so the expected state is the snapshot with the case's changes applied. A snapshot
 * maps relative paths to descriptions, which lets stray writes outside the tree show up as
 * differences.
 */
#ifndef _WIN32
// FIFOs, sockets, device nodes and bind mounts: POSIX only.
#include "support/hostile_trees.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tressel::test {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPathUnits = 259;  // as the copy counts them (ASCII names here)

// Writes a file with exactly the bits of `mode`: chmod is not subject to the process's umask, as
// the creation of the file is.
void Write(const std::string& path, const std::string& content, mode_t mode = 0644) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
      throw std::runtime_error("cannot write " + path);
    }
  }
  if (::chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot chmod " + path);
  }
}

// A file that cannot be opened reads as empty text, just like an empty one; nothing is thrown.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parents are made along the way, so "a/b/c" alone gives three folders.
void Folders(const std::string& root, std::initializer_list<const char*> relative) {
  for (const char* folder : relative) {
    fs::create_directories(fs::path(root) / folder);
  }
}

// The target is stored as written and resolved from the link's own folder. From tree/a/,
// "../../outside" therefore reaches the folder beside tree/.
void Link(const std::string& target, const std::string& link) {
  fs::create_symlink(target, link);
}

// Makes a node of a null device (major 1, minor 3) at `path`; the reason when it
// cannot be made here.
std::string NullDevice(const std::string& path) {
  // Making a device node takes privileges that a test run may lack. Callers put the reason into
  // `skip` instead of failing.
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    return std::string("cannot make a device node here: ") + std::strerror(errno);
  }
  return {};
}

// Makes a source file beside the tree and returns its full path, ready for `sources`.
std::string Source(const CasePaths& paths, const std::string& name, const std::string& content,
                   mode_t mode = 0644) {
  const std::string path = paths.sources + "/" + name;
  Write(path, content, mode);
  return path;
}

std::string NameOf(const std::string& path) {
  return fs::path(path).filename().string();
}

// The copies of `sources` that a run writes into each of `folders` (below tree/,
// each ending with '/'), made new with the sources' permission bits less `umask`;
// a later source of a name wins, as in the run.
std::vector<WrittenFile> CopiesInto(const std::vector<std::string>& folders,
                                    const std::vector<std::string>& sources, mode_t umask = 022) {
  std::vector<WrittenFile> written;
  // Contents and bits are read while the case is being built, so they describe the sources as they
  // were before the run.
  for (const std::string& folder : folders) {
    for (const std::string& source : sources) {
      struct stat info {};
      ::stat(source.c_str(), &info);
      // Keys start at the base, as in the snapshots, hence the "tree/" in front.
      const std::string path = "tree/" + folder + NameOf(source);
      std::erase_if(written, [&](const WrittenFile& file) { return file.path == path; });
      // With umask 027 a source of 0755 is expected as 0750, one of 0644 as 0640.
      written.push_back({path, Read(source), static_cast<unsigned>(info.st_mode & 0777 & ~umask)});
    }
  }
  return written;
}

// --- The cases --------------------------------------------------------------------

BuiltTree FileLinkToAFileOutside(const CasePaths& paths) {
  // The name to be written in a/ is a link to a file outside. The copy there must fail and leave
  // link and target alone, while b/ still gets its own; a change to the secret would show in the
  // snapshot.
  Folders(paths.tree, {"a", "b"});
  Write(paths.outside + "/secret.txt", "another user's secret", 0600);
  Link("../../outside/secret.txt", paths.tree + "/a/notes.txt");
  BuiltTree built;
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto({"b/"}, built.sources);
  built.failed = 1;
  return built;
}

// The link's target does not exist, so opening it for creation would make a new file outside,
// which the snapshot would report as unexpected.
BuiltTree DanglingLink(const CasePaths& paths) {
  Folders(paths.tree, {"a", "b"});
  Link("../../outside/made-by-the-run.txt", paths.tree + "/a/notes.txt");
  BuiltTree built;
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto({"b/"}, built.sources);
  built.failed = 1;
  return built;
}

// Whatever is written to a null device vanishes and leaves its description in the snapshot
// unchanged, so the expected failure is what reveals a copy that followed the link.
BuiltTree LinkToADeviceOutside(const CasePaths& paths) {
  Folders(paths.tree, {"a", "b"});
  BuiltTree built;
  built.skip = NullDevice(paths.outside + "/device");
  Link("../../outside/device", paths.tree + "/a/notes.txt");
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto({"b/"}, built.sources);
  built.failed = 1;
  return built;
}

BuiltTree LinkToAFolderOutside(const CasePaths& paths) {
  Folders(paths.tree, {"a/inner"});
  // The folder below the link's target is there to catch a walk that goes on through the link.
  Folders(paths.outside, {"folder/below"});
  Link("../../outside/folder", paths.tree + "/a/elsewhere");
  Link("../outside/folder", paths.tree + "/elsewhere");
  BuiltTree built;
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  // Neither link to the outside folder is listed, and passing them over counts as no failure.
  built.listed = {"a/", "a/inner/"};
  built.written = CopiesInto(built.listed, built.sources);
  return built;
}

BuiltTree LinkToTheRoot(const CasePaths& paths) {
  Folders(paths.tree, {"a"});
  // The root contains this tree again, so a walk that followed the link would come back to it
  // without end.
  Link("/", paths.tree + "/a/root");
  Link("/proc", paths.tree + "/proc");
  BuiltTree built;
  // A name that no system folder holds, so that a copy outside would show.
  built.sources = {Source(paths, "tressel-hostile-notes.txt", "the new notes")};
  built.listed = {"a/"};
  built.written = CopiesInto(built.listed, built.sources);
  return built;
}

BuiltTree TwoLinksPerLevel(const CasePaths& paths) {
  // f0 .. f16, each with two links to the next: 2^17 paths through the links, and
  // 17 real folders.
  constexpr int kLevels = 16;
  BuiltTree built;
  // Runs to kLevels inclusive, while the loop for the links stops one short: the last folder has
  // no next one to point to.
  for (int i = 0; i <= kLevels; ++i) {
    const std::string folder = "f" + std::to_string(i);
    fs::create_directory(paths.tree + "/" + folder);
    built.listed.push_back(folder + "/");
  }
  for (int i = 0; i < kLevels; ++i) {
    const std::string next = "../f" + std::to_string(i + 1);
    const std::string folder = paths.tree + "/f" + std::to_string(i);
    Link(next, folder + "/x");
    Link(next, folder + "/y");
  }
  // Text order differs from the order of creation: f10/ to f16/ come between f1/ and f2/.
  std::sort(built.listed.begin(), built.listed.end());
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  built.written = CopiesInto(built.listed, built.sources);
  return built;
}

// Bind mounts show real folders a second time, not links, so a check for symbolic links does not
// recognise them.
BuiltTree BindMountsOfASubtreeAndOfTheTree(const CasePaths& paths) {
  Folders(paths.tree, {"a/b/c", "a/b/up", "z/m"});
  BuiltTree built;
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  // The snapshot records these mount points but does not enter them, or the same files would
  // appear again under a second path.
  built.unwalked = {"tree/z/m", "tree/a/b/up"};
  for (const auto& [from, onto] : {std::pair{paths.tree + "/a", paths.tree + "/z/m"},
                                   std::pair{paths.tree, paths.tree + "/a/b/up"}}) {
    if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      built.skip = std::string("cannot bind-mount here (") + std::strerror(errno) +
                   "); this case needs root with CAP_SYS_ADMIN";
      // A mount made before the failure is already in `mounts`, so the destructor still undoes it.
      return built;
    }
    built.mounts.push_back(onto);
  }
  // z/m is a/ again and a/b/up the tree itself: neither is listed a second time.
  built.listed = {"a/", "a/b/", "a/b/c/", "z/"};
  built.written = CopiesInto(built.listed, built.sources);
  return built;
}

BuiltTree FifoNamedLikeASource(const CasePaths& paths) {
  Folders(paths.tree, {"a", "b"});
  // Opening a FIFO for writing blocks until a reader comes, so a run that opened it like a plain
  // file could hang instead of failing.
  if (::mkfifo((paths.tree + "/a/notes.txt").c_str(), 0644) != 0) {
    throw std::runtime_error("mkfifo failed");
  }
  BuiltTree built;
  built.sources = {Source(paths, "notes.txt", "small")};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto({"b/"}, built.sources);
  built.failed = 1;
  return built;
}

BuiltTree DeviceNodeNamedLikeASource(const CasePaths& paths) {
  Folders(paths.tree, {"a", "b"});
  BuiltTree built;
  // As with the link to a device, writes here would seem to succeed; the copy must be refused
  // because of what the node is.
  built.skip = NullDevice(paths.tree + "/a/notes.txt");
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto({"b/"}, built.sources);
  built.failed = 1;
  return built;
}

BuiltTree SocketNamedLikeASource(const CasePaths& paths) {
  Folders(paths.tree, {"a", "b"});
  const std::string socket_path = paths.tree + "/a/notes.txt";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  BuiltTree built;
  // The path needs room for its terminating null as well, so a path as long as the field is
  // already too long.
  if (socket_path.size() >= sizeof address.sun_path) {
    built.skip = "the temporary folder's path is too long for a socket";
    return built;
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // bind creates the socket's node in the file system, and the node stays after the descriptor is
  // closed.
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind a socket");
  }
  ::close(fd);
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto({"b/"}, built.sources);
  built.failed = 1;
  return built;
}

BuiltTree SourceInADestinationAndAnotherOfItsName(const CasePaths& paths) {
  // tressel-copy T T/a/notes.txt other/notes.txt: the second must not replace the
  // first in a/.
  Folders(paths.tree, {"a", "b"});
  Write(paths.tree + "/a/notes.txt", "the notes inside the tree");
  BuiltTree built;
  // Both sources are called notes.txt, so in b/ the later one wins and "other notes" is expected.
  built.sources = {paths.tree + "/a/notes.txt", Source(paths, "notes.txt", "other notes")};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto({"b/"}, built.sources);
  // Both skips belong to a/: the first source would be copied onto itself, the second over the
  // first.
  built.skipped = 2;
  return built;
}

// Copying report.txt into b/ would write through the hard link and overwrite the source notes.txt.
// That one copy must be skipped, although the two paths have nothing in common.
BuiltTree HardLinkOfAnotherSourceUnderADestinationName(const CasePaths& paths) {
  Folders(paths.tree, {"a", "b"});
  BuiltTree built;
  built.sources = {Source(paths, "report.txt", "the report"),
                   Source(paths, "notes.txt", "the notes")};
  // In b/, the name of the first source is the second source itself.
  fs::create_hard_link(built.sources[1], paths.tree + "/b/report.txt");
  built.listed = {"a/", "b/"};
  // The folder a/ receives both sources; for b/ just notes.txt is added, next to the hard link
  // that stays as it was.
  built.written = CopiesInto({"a/"}, built.sources);
  const auto b = CopiesInto({"b/"}, {built.sources[1]});
  built.written.insert(built.written.end(), b.begin(), b.end());
  built.skipped = 1;
  return built;
}

// Closing fails for the copies in a/ and b/, and c/ shows that the run goes on after them. The new
// copy in b/ needs no entry in `removed`, since the first snapshot does not hold it.
BuiltTree CloseFailures(const CasePaths& paths) {
  Folders(paths.tree, {"a", "b", "c"});
  Write(paths.tree + "/a/notes.txt", "an older copy", 0640);
  BuiltTree built;
  built.sources = {Source(paths, "notes.txt", std::string(20000, 'n'))};
  built.listed = {"a/", "b/", "c/"};
  built.written = CopiesInto({"c/"}, built.sources);
  // Both failed copies are taken back: the emptied older copy and the new one.
  built.removed = {"tree/a/notes.txt"};
  built.failed = 2;
  return built;
}

// In a/ the files are new and get the source's bits less the umask; in b/ two of them exist
// already. `umask` must be the one the run is given, or the expected modes are off.
BuiltTree PermissionBits(const CasePaths& paths, mode_t umask) {
  Folders(paths.tree, {"a", "b"});
  Write(paths.tree + "/b/private.txt", "old", 0640);
  Write(paths.tree + "/b/script.sh", "old", 0700);
  BuiltTree built;
  built.sources = {Source(paths, "private.txt", "private", 0600),
                   Source(paths, "script.sh", "#!/bin/sh\n", 0755),
                   Source(paths, "shared.txt", "shared", 0644)};
  built.listed = {"a/", "b/"};
  built.written = CopiesInto(built.listed, built.sources, umask);
  // CopiesInto treats every copy as new, so the two files that were there before are corrected
  // here.
  for (WrittenFile& file : built.written) {
    if (file.path == "tree/b/private.txt") {
      file.mode = 0640;  // an existing destination keeps its own bits
    } else if (file.path == "tree/b/script.sh") {
      file.mode = 0700;
    }
  }
  return built;
}

BuiltTree ChainOf2000Levels(const CasePaths& paths) {
  constexpr int kLevels = 2000;
  // Each level is made relative to a descriptor of the one above. As a path, 2000 times "/d" would
  // add 4000 characters to the tree's own, which can pass the 4096 bytes that Linux takes in one
  // call.
  int fd = ::open(paths.tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < kLevels; ++i) {
    // A negative descriptor here means that opening the level before it failed.
    if (fd < 0 || ::mkdirat(fd, "d", 0755) != 0) {
      throw std::runtime_error("cannot make the chain");
    }
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
  BuiltTree built;
  built.sources = {Source(paths, "notes.txt", "the new notes")};
  std::string entry;
  std::vector<std::string> reachable;
  // A destination is the tree's path, a slash, the entry with its final slash, and the 9
  // characters of notes.txt. With a tree path of 40 characters, entries up to 209 fit: 104 levels
  // get a copy and the other 1896 count as failures. All levels are listed either way.
  for (int i = 0; i < kLevels; ++i) {
    entry += "d/";
    built.listed.push_back(entry);
    // Deeper destinations are longer than a copy accepts (the path-too-long code).
    if (paths.tree.size() + 1 + entry.size() + 9 <= kMaxPathUnits) {
      reachable.push_back(entry);
    } else {
      ++built.failed;
    }
  }
  built.written = CopiesInto(reachable, built.sources);
  return built;
}

}  // namespace

const std::vector<HostileCase>& HostileCases() {
  // Built once, at the first call, so references to the cases stay valid. The row for umask 027
  // gives that value twice, to PermissionBits for the expected modes and as a field of its own;
  // the two must change together.
  static const std::vector<HostileCase> cases = {
      {"FileLinkToAFileOutside", FileLinkToAFileOutside},
      {"DanglingLink", DanglingLink},
      {"LinkToADeviceOutside", LinkToADeviceOutside},
      {"LinkToAFolderOutside", LinkToAFolderOutside},
      {"LinkToTheRoot", LinkToTheRoot, {}, 022, 30},
      {"TwoLinksPerLevelSixteenLevels", TwoLinksPerLevel, {}, 022, 30},
      {"BindMountsOfASubtreeAndOfTheTree", BindMountsOfASubtreeAndOfTheTree},
      {"FifoNamedLikeASource", FifoNamedLikeASource, {}, 022, 20},
      {"DeviceNodeNamedLikeASource", DeviceNodeNamedLikeASource},
      {"SocketNamedLikeASource", SocketNamedLikeASource},
      {"SourceInADestinationAndAnotherOfItsName", SourceInADestinationAndAnotherOfItsName},
      {"HardLinkOfAnotherSourceUnderADestinationName",
       HardLinkOfAnotherSourceUnderADestinationName},
      {"CloseFailuresOfAnEmptiedAndANewCopy",
       CloseFailures,
       {"/tree/a/notes.txt", "/tree/b/notes.txt"}},
      {"PermissionBitsUnderUmask022", [](const CasePaths& p) { return PermissionBits(p, 022); }},
      {"PermissionBitsUnderUmask027",
       [](const CasePaths& p) { return PermissionBits(p, 027); },
       {},
       027},
      {"ChainOf2000Levels", ChainOf2000Levels},
  };
  return cases;
}

// --- The case's folder ---------------------------------------------------------------

HostileTree::HostileTree(const HostileCase& hostile_case) {
  std::string pattern = (fs::temp_directory_path() / "tressel-hostile-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  paths_.base = pattern;
  paths_.tree = pattern + "/tree";
  paths_.outside = pattern + "/outside";
  paths_.sources = pattern + "/sources";
  // The three folders must exist before the case is built, because its helpers write straight into
  // them.
  for (const std::string& folder : {paths_.tree, paths_.outside, paths_.sources}) {
    fs::create_directory(folder);
  }
  built_ = hostile_case.build(paths_);
  // The snapshot has to follow the build, since it stands for the state just before the run. A
  // case to be skipped may be half built and gets none.
  if (built_.skip.empty()) {
    before_ = TakeSnapshot(paths_.base, built_.unwalked);
  }
}

HostileTree::~HostileTree() {
  // Mounts go before the files, or removal would descend into the mounted folders. They are undone
  // in reverse, because a later mount may lie inside what an earlier one shows.
  for (auto mount = built_.mounts.rbegin(); mount != built_.mounts.rend(); ++mount) {
    ::umount2(mount->c_str(), MNT_DETACH);
  }
  // With an error code remove_all reports failures without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  fs::remove_all(paths_.base, ignored);
}

std::vector<std::string> HostileTree::ListedEntries() const {
  std::vector<std::string> entries;
  for (const std::string& entry : built_.listed) {
    // The entries keep the order in which the case lists them.
    entries.push_back(ListingText() + entry);
  }
  return entries;
}

// Uses the same root and exclusions as the first snapshot, without which the two could not be
// compared.
std::map<std::string, std::string> HostileTree::SnapshotNow() const {
  return TakeSnapshot(paths_.base, built_.unwalked);
}

std::map<std::string, std::string> HostileTree::ExpectedAfterRun() const {
  // Starts from the state before the run, so whatever the case does not mention is expected to be
  // unchanged, outside/ and sources/ included.
  std::map<std::string, std::string> expected = before_;
  for (const WrittenFile& file : built_.written) {
    std::ostringstream mode;
    mode << std::oct << file.mode;
    // Must have the very form that Describe gives a regular file: mode 0644 and content "small"
    // make "file 644 small". An older copy at that path is replaced.
    expected[file.path] = "file " + mode.str() + " " + file.content;
  }
  for (const std::string& path : built_.removed) {
    expected.erase(path);
  }
  return expected;
}

// --- Snapshots ------------------------------------------------------------------------

namespace {

// Records the entry at `path` under the key `relative`, then goes through its children if it is a
// folder. The recursion carries both paths along, one for system calls and one for keys.
void Describe(const std::string& path, const std::string& relative,
              const std::vector<std::string>& unwalked, std::map<std::string, std::string>& into) {
  struct stat info {};
  // lstat describes a link itself instead of its target, so links are recorded but not followed.
  if (::lstat(path.c_str(), &info) != 0) {
    // Recorded instead of thrown: an entry that cannot be examined before or after the run
    // compares as equal.
    into[relative] = "unreadable";
    return;
  }
  std::ostringstream mode;
  mode << std::oct << (info.st_mode & 07777);
  std::string text;
  if (S_ISREG(info.st_mode)) {
    text = "file " + mode.str() + " " + Read(path);
  } else if (S_ISLNK(info.st_mode)) {
    text = "link -> " + fs::read_symlink(path).string();
  } else if (S_ISDIR(info.st_mode)) {
    text = "folder " + mode.str();
  } else if (S_ISFIFO(info.st_mode)) {
    text = "fifo " + mode.str();
  } else if (S_ISSOCK(info.st_mode)) {
    text = "socket " + mode.str();
  } else {
    // The device numbers are part of the text, so a node replaced by one for another device shows
    // as changed.
    text = std::string(S_ISCHR(info.st_mode) ? "char" : "block") + " device " + mode.str() + " " +
           std::to_string(major(info.st_rdev)) + "," + std::to_string(minor(info.st_rdev));
  }
  // The root has an empty key and is left out.
  if (!relative.empty()) {
    into[relative] = text;
  }
  // Comes after the entry is recorded, so an unwalked folder still appears itself, without its
  // contents.
  if (!S_ISDIR(info.st_mode) ||
      std::find(unwalked.begin(), unwalked.end(), relative) != unwalked.end()) {
    return;
  }
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    return;
  }
  // The names are collected and the folder closed before going deeper. Otherwise each level would
  // hold a descriptor open, 2000 of them for ChainOf2000Levels. The order of readdir does not
  // matter, as the map sorts by path.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    Describe(path + "/" + name, relative.empty() ? name : relative + "/" + name, unwalked, into);
  }
}

}  // namespace

// The paths in `unwalked` are relative to `root`, as the keys are, for example "tree/z/m".
std::map<std::string, std::string> TakeSnapshot(const fs::path& root,
                                                const std::vector<std::string>& unwalked) {
  std::map<std::string, std::string> snapshot;
  Describe(root.string(), "", unwalked, snapshot);
  return snapshot;
}

// Lists missing and changed entries in one pass over `expected` and unexpected ones in a second
// over `actual`. Equal snapshots give an empty text.
std::string SnapshotDifference(const std::map<std::string, std::string>& expected,
                               const std::map<std::string, std::string>& actual) {
  constexpr std::size_t kShown = 80;  // of a content
  const auto shorten = [](const std::string& text) {
    // Shortens what is printed, not what is compared: descriptions that differ beyond 80
    // characters still count as changed.
    return text.size() > kShown ? text.substr(0, kShown) + "..." : text;
  };
  std::string text;
  for (const auto& [path, description] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) {
      text += "  missing " + path + " (" + shorten(description) + ")\n";
    } else if (found->second != description) {
      text += "  changed " + path + ": expected " + shorten(description) + ", found " +
              shorten(found->second) + "\n";
    }
  }
  for (const auto& [path, description] : actual) {
    if (!expected.contains(path)) {
      text += "  unexpected " + path + " (" + shorten(description) + ")\n";
    }
  }
  return text;
}

// An empty list of suffixes matches no path.
bool EndsWithAny(const std::string& path, const std::vector<std::string>& suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [&](const std::string& suffix) { return path.ends_with(suffix); });
}

}  // namespace tressel::test
#endif  // _WIN32
