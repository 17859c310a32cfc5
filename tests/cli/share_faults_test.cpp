// tressel-copy on file systems that fail: a FUSE pass-through that fails chosen
// calls, a full tmpfs, a close held open while the run is stopped, and a real
// network share (sshfs). Each runs one copy at a time and with many copies in
// flight; whatever the depth, every failure is reported once with its destination,
// every other copy is made whole, and nothing half-written is left.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "process_run.h"
#include "support/case_name.h"
#include "support/share_beds.h"
#include "test_files.h"

namespace tressel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Copies in flight for the deep-queue rows: more than the folders of one level, fewer
// than all the folders, so that workers take turns.
constexpr int kDeepQueue = 8;

// Whether this tressel-copy keeps several copies in flight when asked (-j N).
bool OffersJobs() {
  static const bool offers =
      RunProcess(kTresselCopy, {"--help"}).out.find("--jobs") != std::string::npos;
  return offers;
}

// The arguments that ask for `jobs` copies in flight; none for one where the option
// is not there, since one at a time is then all there is.
std::vector<std::string> JobsArguments(int jobs) {
  if (!OffersJobs()) {
    return {};
  }
  return {"--jobs", std::to_string(jobs)};
}

// Waits until `condition` holds; false when it still does not after a deadline that
// only a broken program reaches.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Whether `signal` waits to be taken by the process `pid` or any of its threads.
bool SignalPending(pid_t pid, int signal) {
  const auto pending_in = [signal](const fs::path& status, const std::string& field) {
    std::ifstream file(status);
    for (std::string line; std::getline(file, line);) {
      if (line.rfind(field + ":", 0) == 0) {
        const unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
        return (mask >> (signal - 1) & 1) != 0;
      }
    }
    return false;
  };
  const fs::path process = "/proc/" + std::to_string(pid);
  if (pending_in(process / "status", "ShdPnd")) {
    return true;
  }
  std::error_code error;
  for (const auto& task : fs::directory_iterator(process / "task", error)) {
    if (pending_in(task.path() / "status", "SigPnd")) {
      return true;
    }
  }
  return false;
}

// Whether every thread of `pid` sleeps where no signal reaches it, such as in a call
// that a share holds: a pending signal is then taken only once the call returns.
bool NoThreadTakesSignals(pid_t pid) {
  std::error_code error;
  bool any = false;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t after_name = line.rfind(')');
    if (after_name == std::string::npos || after_name + 2 >= line.size()) {
      return false;
    }
    if (line[after_name + 2] != 'D') {
      return false;
    }
    any = true;
  }
  return any;
}

bool Mounted(const fs::path& point) {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; ++i) {
    }
    if (field == point.string()) {
      return true;
    }
  }
  return false;
}

// Starts `argv` in the background, standard input closed, its output into `output`.
pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& output) {
  std::vector<std::string> text = arguments;
  std::vector<char*> argv;
  for (std::string& argument : text) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// The exit status of `child`, 128 + n when a signal ended it.
int AwaitExit(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The test file system, mounted for the life of this object.
class FaultFs {
 public:
  FaultFs(const fs::path& base, const std::vector<std::string>& options)
      : backing_(base / "backing"), mount_(base / "mnt"), events_(base / "events") {
    fs::create_directories(backing_);
    fs::create_directories(mount_);
    if (std::string(TRESSEL_FAULT_FS).empty()) {
      skip_ = "built without libfuse3 (scripts/install-deps.sh installs libfuse3-dev)";
      return;
    }
    if (!fs::exists("/dev/fuse")) {
      skip_ = "no /dev/fuse on this machine, so FUSE cannot mount";
      return;
    }
    std::vector<std::string> arguments = {TRESSEL_FAULT_FS, backing_, mount_, events_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const fs::path log = base / "fault-fs.log";
    pid_ = Spawn(arguments, log);
    int status = 0;
    bool ended = false;
    WaitFor([&] {
      ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
      return ended || Mounted(mount_);
    });
    if (ended) {
      pid_ = -1;
      const bool refused = WIFEXITED(status) && WEXITSTATUS(status) == 77;
      (refused ? skip_ : failure_) = "the test file system did not mount: " + Read(log);
    } else if (!Mounted(mount_)) {
      failure_ = "the test file system did not mount in time: " + Read(log);
    }
  }
  ~FaultFs() {
    if (pid_ < 0) {
      return;
    }
    OpenGate();
    // A mount still in use is detached and goes once its last user has let go.
    if (::umount2(mount_.c_str(), 0) != 0) {
      ::umount2(mount_.c_str(), MNT_DETACH);
    }
    AwaitExit(pid_);
  }
  FaultFs(const FaultFs&) = delete;
  FaultFs& operator=(const FaultFs&) = delete;

  const std::string& skip() const { return skip_; }
  const std::string& failure() const { return failure_; }
  const fs::path& backing() const { return backing_; }
  const fs::path& mount() const { return mount_; }

  // The lines "EVENT PATH" the file system has noted, PATH as below the mount.
  std::vector<std::string> Events() const { return Lines(Read(events_)); }

  // Lets every held close, and every later one, go on.
  void OpenGate() const { ::kill(pid_, SIGUSR1); }

 private:
  fs::path backing_;
  fs::path mount_;
  fs::path events_;
  pid_t pid_ = -1;
  std::string skip_;
  std::string failure_;
};

// What a file holds, short enough to read in a failure message.
std::string Digest(const std::string& bytes) {
  return std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(bytes));
}

// Every regular file below `root` as "relative path=digest of its content", sorted.
std::vector<std::string> FilesAndDigestsBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (const std::string& file : FilesBelow(root)) {
    files.push_back(file + "=" + Digest(Read(root / file)));
  }
  return files;
}

// The paths that the file system noted `event` for, below the mount point.
std::set<std::string> PathsOf(const std::vector<std::string>& events, const std::string& event,
                              const fs::path& mount) {
  std::set<std::string> paths;
  for (const std::string& line : events) {
    if (line.rfind(event + " /", 0) == 0) {
      paths.insert(mount.string() + line.substr(event.size() + 1));
    }
  }
  return paths;
}

struct Failure {
  std::string source;
  std::string destination;
  std::string reason;
};

// Every "cannot copy" line of `err`, in order; false when another line is there.
std::vector<Failure> FailuresIn(const std::string& err, const std::vector<std::string>& sources,
                                std::vector<std::string>& other_lines) {
  std::vector<Failure> failures;
  for (const std::string& line : Lines(err)) {
    bool matched = false;
    for (const std::string& source : sources) {
      const std::string head = "tressel-copy: cannot copy " + source + " to ";
      if (line.rfind(head, 0) != 0) {
        continue;
      }
      const std::string rest = line.substr(head.size());
      const std::string name = "/" + fs::path(source).filename().string() + ": ";
      const std::size_t end = rest.find(name);
      if (end == std::string::npos) {
        continue;
      }
      failures.push_back(
          {source, rest.substr(0, end + name.size() - 2), rest.substr(end + name.size())});
      matched = true;
      break;
    }
    if (!matched) {
      other_lines.push_back(line);
    }
  }
  return failures;
}

// A tree of folders below a root, the sources beside it, and what the copies must be.
class FaultTree {
 public:
  // Four top folders of three subfolders each: sixteen destinations.
  void Make(const fs::path& root) {
    for (const char* top : {"alpha", "Beta", "gamma delta", "z"}) {
      for (const char* below : {"", "/one", "/Two", "/three"}) {
        fs::create_directories(root / (std::string(top) + below));
      }
    }
  }

  void AddSource(const fs::path& path, std::size_t size, char fill) {
    std::string bytes(size, fill);
    bytes += path.filename().string();  // tell copies of different sources apart
    Write(path, bytes);
    sources_.push_back(path.string());
  }

  const std::vector<std::string>& sources() const { return sources_; }

  // The copies the run is to make, in its order: every source into every listed
  // folder (`folders` as --list prints them, below the mount).
  std::vector<std::string> Destinations(const std::vector<std::string>& folders) const {
    std::vector<std::string> destinations;
    for (const std::string& folder : folders) {
      for (const std::string& source : sources_) {
        destinations.push_back(folder + fs::path(source).filename().string());
      }
    }
    return destinations;
  }

  // Every file below `root`, as FilesAndDigestsBelow gives them, that the run ought
  // to have left: a whole copy at each destination but the failed ones.
  std::vector<std::string> Expected(const std::vector<std::string>& destinations,
                                    const std::set<std::string>& failed,
                                    const std::string& destination_root) const {
    std::vector<std::string> files;
    for (const std::string& destination : destinations) {
      if (failed.count(destination) != 0) {
        continue;
      }
      const std::string name = fs::path(destination).filename().string();
      for (const std::string& source : sources_) {
        if (fs::path(source).filename() == name) {
          files.push_back(destination.substr(destination_root.size() + 1) + "=" +
                          Digest(Read(source)));
        }
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  std::vector<std::string> sources_;
};

// The destinations in `failures`, each with how often it was named.
std::map<std::string, int> NamedDestinations(const std::vector<Failure>& failures) {
  std::map<std::string, int> named;
  for (const Failure& failure : failures) {
    ++named[failure.destination];
  }
  return named;
}

// Positions of the failures' destinations in the run's order: they must rise.
std::vector<std::ptrdiff_t> OrderOf(const std::vector<Failure>& failures,
                                    const std::vector<std::string>& destinations) {
  std::vector<std::ptrdiff_t> order;
  for (const Failure& failure : failures) {
    order.push_back(std::find(destinations.begin(), destinations.end(), failure.destination) -
                    destinations.begin());
  }
  return order;
}

class ShareFaultsBase : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tressel-share-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "sources");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  // Why a row of many copies in flight cannot run, or empty when it can.
  static std::string WhyNot(int jobs) {
    if (jobs > 1 && !OffersJobs()) {
      return "tressel-copy has no --jobs yet: the row of " + std::to_string(jobs) +
             " copies in flight waits for it";
    }
    return {};
  }

  fs::path base_;
};

// --- A test file system that fails chosen calls -------------------------------------

struct FaultCase {
  const char* name;
  std::vector<std::string> options;  // of tressel_fault_fs
  const char* event;                 // the event the file system notes for each fault
  const char* reason;                // what tressel-copy says of each failed copy
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class FailingFileSystem : public ShareFaultsBase,
                          public ::testing::WithParamInterface<std::tuple<FaultCase, int>> {};

TEST_P(FailingFileSystem, EachFailureIsReportedOnceAndEveryOtherCopyIsMadeWhole) {
  const auto& [c, jobs] = GetParam();
  if (const std::string why = WhyNot(jobs); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const FaultFs share(base_, c.options);
  if (!share.skip().empty()) {
    GTEST_SKIP() << share.skip();
  }
  ASSERT_THAT(share.failure(), IsEmpty());
  FaultTree tree;
  tree.Make(share.backing());
  tree.AddSource(base_ / "sources/a.txt", 4096, 'a');
  tree.AddSource(base_ / "sources/b.txt", 4096, 'b');
  // Larger than one write of the file system: it fails halfway through too.
  tree.AddSource(base_ / "sources/c.bin", 300 * 1024, 'c');
  const std::string root = share.mount().string();
  const ProcessResult listing = RunProcess(kTresselCopy, {"--list", root});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  const std::vector<std::string> destinations = tree.Destinations(Lines(listing.out));
  ASSERT_EQ(destinations.size(), 48u);

  std::vector<std::string> arguments = JobsArguments(jobs);
  arguments.push_back(root);
  arguments.insert(arguments.end(), tree.sources().begin(), tree.sources().end());
  const ProcessResult result = RunProcess(kTresselCopy, arguments, {.timeout_seconds = 120});

  const std::set<std::string> faults = PathsOf(share.Events(), c.event, share.mount());
  ASSERT_GE(faults.size(), 2u) << "the file system failed too few calls to tell";
  std::vector<std::string> other_lines;
  const std::vector<Failure> failures = FailuresIn(result.err, tree.sources(), other_lines);
  EXPECT_THAT(other_lines, IsEmpty());
  std::set<std::string> failed;
  for (const auto& [destination, times] : NamedDestinations(failures)) {
    EXPECT_EQ(times, 1) << destination << " reported more than once";
    failed.insert(destination);
  }
  EXPECT_EQ(failed, faults) << "the failures reported are not those the file system made";
  for (const Failure& failure : failures) {
    EXPECT_EQ(failure.reason, c.reason) << failure.destination;
  }
  const std::vector<std::ptrdiff_t> order = OrderOf(failures, destinations);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "failures out of folder order";
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, std::to_string(destinations.size() - failed.size()) +
                            " copies made, 0 skipped as the same file, " +
                            std::to_string(failed.size()) + " failed\n");
  EXPECT_EQ(FilesAndDigestsBelow(share.backing()), tree.Expected(destinations, failed, root));
}

std::string FaultRowName(const ::testing::TestParamInfo<std::tuple<FaultCase, int>>& info) {
  return std::string(std::get<0>(info.param).name) + "_j" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingFileSystem,
    ::testing::Combine(::testing::Values(FaultCase{"IoErrorOnEveryFifthWrite",
                                                   {"--fail-write", "5:EIO"},
                                                   "write-failed",
                                                   "Input/output error"},
                                         FaultCase{"NoSpaceOnEveryFourthWrite",
                                                   {"--fail-write", "4:ENOSPC"},
                                                   "write-failed",
                                                   "No space left on device"},
                                         FaultCase{"NoSpaceReportedAtEverySixthClose",
                                                   {"--fail-close", "6:ENOSPC"},
                                                   "close-failed",
                                                   "No space left on device"}),
                       ::testing::Values(1, kDeepQueue)),
    FaultRowName);

// --- A full tmpfs ---------------------------------------------------------------------

class FullFileSystem : public ShareFaultsBase, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    if (!full_.empty() && ::umount2(full_.c_str(), 0) != 0) {
      ::umount2(full_.c_str(), MNT_DETACH);
    }
    ShareFaultsBase::TearDown();
  }
  fs::path full_;
};

TEST_P(FullFileSystem, CopiesThatFindNoSpaceAreRemovedAndReportedOnce) {
  const int jobs = GetParam();
  if (const std::string why = WhyNot(jobs); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const fs::path point = base_ / "full";
  fs::create_directories(point);
  // Room for a few of the copies only.
  if (::mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  }
  full_ = point;
  FaultTree tree;
  tree.Make(point);
  tree.AddSource(base_ / "sources/a.txt", 20 * 1024, 'a');
  tree.AddSource(base_ / "sources/b.bin", 100 * 1024, 'b');
  const ProcessResult listing = RunProcess(kTresselCopy, {"--list", point.string()});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  const std::vector<std::string> destinations = tree.Destinations(Lines(listing.out));

  std::vector<std::string> arguments = JobsArguments(jobs);
  arguments.push_back(point.string());
  arguments.insert(arguments.end(), tree.sources().begin(), tree.sources().end());
  const ProcessResult result = RunProcess(kTresselCopy, arguments, {.timeout_seconds = 120});

  std::vector<std::string> other_lines;
  const std::vector<Failure> failures = FailuresIn(result.err, tree.sources(), other_lines);
  EXPECT_THAT(other_lines, IsEmpty());
  ASSERT_FALSE(failures.empty()) << "the tmpfs never filled up";
  std::set<std::string> failed;
  for (const auto& [destination, times] : NamedDestinations(failures)) {
    EXPECT_EQ(times, 1) << destination << " reported more than once";
    failed.insert(destination);
  }
  for (const Failure& failure : failures) {
    EXPECT_EQ(failure.reason, "No space left on device") << failure.destination;
  }
  const std::vector<std::ptrdiff_t> order = OrderOf(failures, destinations);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "failures out of folder order";
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, std::to_string(destinations.size() - failed.size()) +
                            " copies made, 0 skipped as the same file, " +
                            std::to_string(failed.size()) + " failed\n");
  EXPECT_EQ(FilesAndDigestsBelow(point), tree.Expected(destinations, failed, point.string()));
}

std::string DepthName(const ::testing::TestParamInfo<int>& row) {
  return "j" + std::to_string(row.param);
}

INSTANTIATE_TEST_SUITE_P(Depths, FullFileSystem, ::testing::Values(1, kDeepQueue), DepthName);

// --- Stopped with copies in flight -----------------------------------------------------

struct StopCase {
  const char* name;
  int signal;
  int exit_code;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

// Where the copies in flight are held when the stop comes.
struct HoldCase {
  const char* name;
  const char* option;       // of tressel_fault_fs
  const char* event;        // what it notes for each held copy
  std::size_t source_size;  // of each source
  bool halfway;             // the held copies are unfinished: each is to be removed
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

using StopRow = std::tuple<StopCase, HoldCase, int>;

class StoppedWithCopiesInFlight : public ShareFaultsBase,
                                  public ::testing::WithParamInterface<StopRow> {};

TEST_P(StoppedWithCopiesInFlight, LeavesOnlyTheCopiesItReportsMadeAndEachWhole) {
  const auto& [c, hold, jobs] = GetParam();
  if (const std::string why = WhyNot(jobs); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const FaultFs share(base_, {hold.option});
  if (!share.skip().empty()) {
    GTEST_SKIP() << share.skip();
  }
  ASSERT_THAT(share.failure(), IsEmpty());
  FaultTree tree;
  tree.Make(share.backing());
  for (const char* top : {"more", "most"}) {
    for (int i = 0; i < 12; ++i) {
      fs::create_directories(share.backing() / top / std::to_string(i));
    }
  }
  tree.AddSource(base_ / "sources/a.txt", hold.source_size, 'a');
  tree.AddSource(base_ / "sources/b.txt", hold.source_size, 'b');
  const std::string root = share.mount().string();
  const ProcessResult listing = RunProcess(kTresselCopy, {"--list", root});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  const std::vector<std::string> destinations = tree.Destinations(Lines(listing.out));

  std::vector<std::string> arguments = {kTresselCopy};
  const std::vector<std::string> depth = JobsArguments(jobs);
  arguments.insert(arguments.end(), depth.begin(), depth.end());
  arguments.push_back(root);
  arguments.insert(arguments.end(), tree.sources().begin(), tree.sources().end());
  const fs::path output = base_ / "output";
  const pid_t run = Spawn(arguments, output);
  ASSERT_GT(run, 0);
  // Every worker holds a copy in flight.
  const std::size_t in_flight = static_cast<std::size_t>(OffersJobs() ? jobs : 1);
  const std::string event = hold.event;
  const bool caught =
      WaitFor([&] { return PathsOf(share.Events(), event, share.mount()).size() >= in_flight; });
  const std::set<std::string> held = PathsOf(share.Events(), hold.event, share.mount());
  ::kill(run, c.signal);
  // The held calls answer only now, once the stop has reached the run: a worker
  // whose call returned before that would go on as if nothing were asked.
  const int stop_signal = c.signal;
  WaitFor([&] { return !SignalPending(run, stop_signal) || NoThreadTakesSignals(run); });
  share.OpenGate();
  const int exit_code = AwaitExit(run);
  ASSERT_TRUE(caught) << "never " << in_flight << " copies in flight: " << Read(output);

  EXPECT_EQ(exit_code, c.exit_code);
  const std::string printed = Read(output);
  EXPECT_THAT(printed, HasSubstr("tressel-copy: interrupted; the run ended early\n"));
  std::vector<std::string> other_lines;
  const std::vector<Failure> failures = FailuresIn(printed, tree.sources(), other_lines);
  std::set<std::string> failed;
  for (const auto& [destination, times] : NamedDestinations(failures)) {
    EXPECT_EQ(times, 1) << destination << " reported more than once";
    failed.insert(destination);
  }
  for (const Failure& failure : failures) {
    EXPECT_EQ(failure.reason, "interrupted; the unfinished copy is removed");
  }
  if (hold.halfway) {
    for (const std::string& destination : held) {
      EXPECT_EQ(failed.count(destination), 1u) << destination << " was caught halfway";
    }
  }
  // Whatever the run made is whole and said so; nothing else is there.
  const std::vector<std::string> files = FilesAndDigestsBelow(share.backing());
  ASSERT_FALSE(other_lines.empty());
  EXPECT_EQ(other_lines.back(), std::to_string(files.size()) +
                                    " copies made, 0 skipped as the same file, " +
                                    std::to_string(failed.size()) + " failed")
      << printed;
  EXPECT_LT(files.size() + failed.size(), destinations.size()) << "the run was not stopped";
  for (const std::string& file : files) {
    const std::string destination = root + "/" + file.substr(0, file.find('='));
    EXPECT_EQ(failed.count(destination), 0u) << destination << " failed, yet is there";
    EXPECT_NE(std::find(destinations.begin(), destinations.end(), destination), destinations.end())
        << destination;
    EXPECT_EQ(file.substr(file.find('=') + 1),
              Digest(Read(base_ / "sources" / fs::path(destination).filename())))
        << destination;
  }
}

std::string StopRowName(const ::testing::TestParamInfo<StopRow>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_j" +
         std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedWithCopiesInFlight,
    ::testing::Combine(
        ::testing::Values(StopCase{"Interrupt", SIGINT, 130}, StopCase{"Terminate", SIGTERM, 143}),
        // Small copies held at their close; copies larger than one block of the
        // program held halfway through their bytes.
        ::testing::Values(HoldCase{"AtClose", "--hold-close", "close-held", 4096, false},
                          HoldCase{"Halfway", "--hold-write", "write-held", 3 << 20, true}),
        ::testing::Values(1, kDeepQueue)),
    StopRowName);

// --- Stopped while listing ------------------------------------------------------------

using ListingStopRow = std::tuple<StopCase, int>;

class StoppedWhileListing : public ShareFaultsBase,
                            public ::testing::WithParamInterface<ListingStopRow> {};

TEST_P(StoppedWhileListing, EndsTheListingAtOnceAndTellsAStoppedRun) {
  const auto& [c, jobs] = GetParam();
  // The reading of every folder named held* waits until the gate opens (or its reader
  // gets the signal): a listing that goes on after the stop reads them all.
  const FaultFs share(base_, {"--hold-readdir", "held"});
  if (!share.skip().empty()) {
    GTEST_SKIP() << share.skip();
  }
  ASSERT_THAT(share.failure(), IsEmpty());
  constexpr int kHeldFolders = 100;
  for (int i = 0; i < kHeldFolders; ++i) {
    fs::create_directories(share.backing() / ("held" + std::to_string(1000 + i)) / "below");
  }
  Write(base_ / "sources/a.txt", "a");

  const std::string root = share.mount().string();
  std::vector<std::string> arguments = {kTresselCopy, "--no-sync"};
  const std::vector<std::string> depth = JobsArguments(jobs);
  arguments.insert(arguments.end(), depth.begin(), depth.end());
  arguments.push_back(root);
  arguments.push_back((base_ / "sources/a.txt").string());
  const fs::path output = base_ / "output";
  const pid_t run = Spawn(arguments, output);
  ASSERT_GT(run, 0);
  const auto read_folders = [&] {
    return PathsOf(share.Events(), "readdir-held", share.mount()).size() +
           PathsOf(share.Events(), "readdir", share.mount()).size();
  };
  // The listing is under way: a held folder is being read.
  const bool caught = WaitFor([&] { return read_folders() > 0; });
  const int signal = c.signal;
  ::kill(run, signal);
  // Once the program has taken the signal, the held readings go on.
  const bool taken = WaitFor([&] { return !SignalPending(run, signal); });
  share.OpenGate();
  const int exit_code = AwaitExit(run);
  ASSERT_TRUE(caught) << "the listing never reached a held folder: " << Read(output);
  ASSERT_TRUE(taken) << "the signal was never taken";

  EXPECT_EQ(exit_code, c.exit_code);
  const std::string printed = Read(output);
  EXPECT_THAT(printed, HasSubstr("tressel-copy: interrupted; the run ended early\n"));
  EXPECT_THAT(printed, Not(HasSubstr("no visible subfolders")));
  // Only the folders whose reading had begun before the stop were read.
  EXPECT_LT(read_folders(), static_cast<std::size_t>(kHeldFolders)) << printed;
}

std::string ListingStopRowName(const ::testing::TestParamInfo<ListingStopRow>& info) {
  return std::string(std::get<0>(info.param).name) + "_j" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedWhileListing,
                         ::testing::Combine(::testing::Values(StopCase{"Interrupt", SIGINT, 130},
                                                              StopCase{"Terminate", SIGTERM, 143}),
                                            ::testing::Values(1, kDeepQueue)),
                         ListingStopRowName);

// --- Large copies --------------------------------------------------------------------

// A file this large streams in turns on a share: two at a time, whatever the jobs.
constexpr std::size_t kLargeSource = std::size_t{16} << 20;
constexpr std::size_t kLargeCopiesAtOnce = 2;

struct LargeCase {
  const char* name;
  bool interrupt;  // SIGINT while two copies are held and the others wait their turn
};

void PrintTo(const LargeCase& c, std::ostream* os) {
  *os << c.name;
}

class LargeCopiesOnAShare : public ShareFaultsBase,
                            public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeCopiesOnAShare, StreamTwoAtATimeAndOneWaitingOpensNothing) {
  const LargeCase& c = GetParam();
  if (const std::string why = WhyNot(kDeepQueue); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const FaultFs share(base_, {"--hold-write"});
  if (!share.skip().empty()) {
    GTEST_SKIP() << share.skip();
  }
  ASSERT_THAT(share.failure(), IsEmpty());
  for (const char* folder : {"a", "b", "c", "d", "e"}) {
    fs::create_directories(share.backing() / folder);
  }
  FaultTree tree;
  tree.AddSource(base_ / "sources/large.bin", kLargeSource, 'L');
  const std::string root = share.mount().string();
  std::vector<std::string> arguments = {kTresselCopy};
  const std::vector<std::string> depth = JobsArguments(kDeepQueue);
  arguments.insert(arguments.end(), depth.begin(), depth.end());
  arguments.push_back(root);
  arguments.push_back(tree.sources().front());
  const fs::path output = base_ / "output";
  const pid_t run = Spawn(arguments, output);
  ASSERT_GT(run, 0);

  // Every folder has a worker; two copies stream, and are caught halfway.
  const bool caught =
      WaitFor([&] { return PathsOf(share.Events(), "write-held", share.mount()).size() >= 2; });
  const std::set<std::string> held = PathsOf(share.Events(), "write-held", share.mount());
  // The others wait for their turn without having opened their destinations.
  const std::vector<std::string> opened = FilesBelow(share.backing());
  if (c.interrupt) {
    ::kill(run, SIGINT);
  }
  share.OpenGate();
  const int exit_code = AwaitExit(run);
  ASSERT_TRUE(caught) << Read(output);
  EXPECT_EQ(held.size(), kLargeCopiesAtOnce);
  EXPECT_EQ(opened.size(), kLargeCopiesAtOnce);

  const std::string printed = Read(output);
  std::vector<std::string> other_lines;
  const std::vector<Failure> failures = FailuresIn(printed, tree.sources(), other_lines);
  const std::vector<std::string> files = FilesAndDigestsBelow(share.backing());
  ASSERT_FALSE(other_lines.empty()) << printed;
  if (!c.interrupt) {
    EXPECT_EQ(exit_code, 0) << printed;
    EXPECT_THAT(failures, IsEmpty()) << printed;
    EXPECT_EQ(other_lines.back(), "5 copies made, 0 skipped as the same file, 0 failed");
    EXPECT_EQ(files, tree.Expected(tree.Destinations({root + "/a/", root + "/b/", root + "/c/",
                                                      root + "/d/", root + "/e/"}),
                                   {}, root));
    return;
  }
  EXPECT_EQ(exit_code, 130) << printed;
  // The two caught halfway are removed; a copy that got its turn after the stop
  // began nothing.
  for (const Failure& failure : failures) {
    const bool was_held = held.count(failure.destination) != 0;
    EXPECT_EQ(failure.reason, was_held ? "interrupted; the unfinished copy is removed"
                                       : "interrupted before it began; nothing written")
        << failure.destination;
  }
  for (const std::string& destination : held) {
    EXPECT_EQ(NamedDestinations(failures)[destination], 1) << destination;
  }
  EXPECT_THAT(files, IsEmpty());
  EXPECT_EQ(other_lines.back(), "0 copies made, 0 skipped as the same file, " +
                                    std::to_string(failures.size()) + " failed");
}

INSTANTIATE_TEST_SUITE_P(Ends, LargeCopiesOnAShare,
                         ::testing::Values(LargeCase{"ToTheEnd", false},
                                           LargeCase{"Interrupted", true}),
                         [](const ::testing::TestParamInfo<LargeCase>& row) {
                           return std::string(row.param.name);
                         });

// --- Network shares ------------------------------------------------------------------

// The shares on this machine that the benchmarks use too (tests/support/share_bed.sh
// and gvfs_bed.sh), without added delay: sshfs, and SMB and NFS through gvfs.
class NetworkShare : public ShareFaultsBase, public ::testing::WithParamInterface<ShareKind> {};

TEST_P(NetworkShare, ManyCopiesInFlightPrintWhatOneAtATimePrintsAndMakeEveryCopy) {
  ShareBed bed(GetParam(), base_ / "bed");
  if (!bed.skip().empty()) {
    GTEST_SKIP() << bed.skip();
  }
  ASSERT_THAT(bed.failure(), IsEmpty());
  const std::string share = bed.mount();
  const fs::path served = bed.served();
  // A hundred folders, one with a name that is shown escaped (where the share takes
  // a tab in a name), and a folder where a copy is to go: a failure in the middle of
  // the run.
  const std::string odd = GetParam().control_characters ? "s3\tab" : "s3 tab";
  for (int top = 0; top < 10; ++top) {
    for (int below = 0; below < 9; ++below) {
      const std::string name = top == 7 && below == 3 ? odd : "s" + std::to_string(below);
      fs::create_directories(served / ("d" + std::to_string(top)) / name);
    }
  }
  fs::create_directories(served / "d7" / odd / "a.txt");
  const std::string a = (base_ / "sources/a.txt").string();
  const std::string b = (base_ / "sources/b.txt").string();
  Write(a, std::string(4096, 'a'));
  Write(b, std::string(4096, 'b'));

  struct Run {
    ProcessResult list;
    ProcessResult dry_run;
    ProcessResult copy;
    std::vector<std::string> files;
  };
  const auto run_at = [&](const std::vector<std::string>& depth) {
    const auto with = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), depth.begin(), depth.end());
      return RunProcess(kTresselCopy, arguments, {.timeout_seconds = 120});
    };
    Run run{with({"--list", share}), with({"--dry-run", share, a, b}), with({share, a, b}), {}};
    run.files = FilesAndDigestsBelow(served);
    // The next run makes its copies afresh. Removed through the share, or its caches
    // would still show them.
    for (const std::string& file : FilesBelow(served)) {
      fs::remove(fs::path(share) / file);
    }
    return run;
  };
  // One at a time; the default, many in flight on a network share; and a deep queue
  // asked for.
  const Run one = run_at(JobsArguments(1));
  std::vector<std::vector<std::string>> depths = {{}};
  if (OffersJobs()) {
    depths.push_back(JobsArguments(16));
  }

  const std::vector<std::string> folders = Lines(one.list.out);
  EXPECT_EQ(one.list.exit_code, 0) << one.list.err;
  ASSERT_EQ(folders.size(), 101u);
  EXPECT_THAT(one.list.out, HasSubstr("/d7/" + odd + "/\n"));
  EXPECT_EQ(one.copy.exit_code, 1);
  EXPECT_EQ(one.copy.out, "201 copies made, 0 skipped as the same file, 1 failed\n");
  if (GetParam().control_characters) {
    EXPECT_THAT(one.copy.err, ::testing::StartsWith("tressel-copy: cannot copy " + a + " to $'"));
    EXPECT_THAT(one.copy.err, ::testing::EndsWith("/d7/s3\\tab/a.txt': Is a directory\n"));
  } else {
    EXPECT_EQ(one.copy.err, "tressel-copy: cannot copy " + a + " to " + share + "/d7/" + odd +
                                "/a.txt: Is a directory\n");
  }
  EXPECT_EQ(Lines(one.copy.err).size(), 1u);
  std::vector<std::string> expected;
  for (const std::string& folder : folders) {
    for (const std::string* source : {&a, &b}) {
      const std::string destination = folder + fs::path(*source).filename().string();
      if (destination != share + "/d7/" + odd + "/a.txt") {
        expected.push_back(destination.substr(share.size() + 1) + "=" + Digest(Read(*source)));
      }
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(one.files, expected);

  for (const std::vector<std::string>& depth : depths) {
    const Run many = run_at(depth);
    const std::string asked = depth.empty() ? "the default depth" : depth.back() + " in flight";
    for (const auto& [what, got, want] : {std::tuple{"--list", &many.list, &one.list},
                                          std::tuple{"--dry-run", &many.dry_run, &one.dry_run},
                                          std::tuple{"the copy", &many.copy, &one.copy}}) {
      EXPECT_EQ(got->out, want->out) << what << " at " << asked;
      EXPECT_EQ(got->err, want->err) << what << " at " << asked;
      EXPECT_EQ(got->exit_code, want->exit_code) << what << " at " << asked;
    }
    EXPECT_EQ(many.files, expected) << asked;
  }
  EXPECT_THAT(bed.Stop(), IsEmpty());
}

// The permission bits of `path` (on the server's side: what the share really keeps).
mode_t BitsOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A run over the copies of an earlier one replaces each, however the share opens an
// existing file (gvfs refuses to open one for writing unless it empties it), and each
// keeps its own bits; a new copy takes its FILE's bits less the umask, whatever the
// share does with the mode of an open (gvfs over NFS ignores it); a FILE on the share
// is skipped in its own folder and keeps its content. One copy at a time and many in
// flight; small sources held in memory and a larger one streamed.
TEST_P(NetworkShare, ARunOverOldCopiesReplacesThemAndNewCopiesTakeTheirFilesBits) {
  const ShareKind& kind = GetParam();
  ShareBed bed(kind, base_ / "bed");
  if (!bed.skip().empty()) {
    GTEST_SKIP() << bed.skip();
  }
  ASSERT_THAT(bed.failure(), IsEmpty());
  const std::string share = bed.mount();
  const fs::path served = bed.served();
  for (const char* folder : {"f0", "f1", "f1/deeper", "f2", "own"}) {
    fs::create_directories(served / folder);
  }
  const fs::path script = base_ / "sources/run.sh";
  const fs::path data = base_ / "sources/data.bin";
  const fs::path own = served / "own/own.txt";
  const std::vector<std::string> sources = {script.string(), data.string(), share + "/own/own.txt"};
  constexpr mode_t kUmask = 022;
  const std::vector<std::string> folders = {"f0", "f1", "f1/deeper", "f2", "own"};

  for (const std::vector<std::string>& depth : {JobsArguments(1), std::vector<std::string>{}}) {
    const std::string asked = depth.empty() ? "the default depth" : "one at a time";
    for (const std::string& file : FilesBelow(served)) {
      fs::remove(fs::path(share) / file);
    }
    Write(own, std::string(3000, 'o'));
    std::vector<std::string> arguments = depth;
    arguments.push_back(share);
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    const auto run = [&] {
      return RunProcess(kTresselCopy, arguments, {.timeout_seconds = 120, .umask = kUmask});
    };
    // gvfs lets go of a file, and so finishes its replacement on the server, a moment
    // after the program's close: the copies are waited for, all at once.
    const auto copies_there = [&] {
      for (const std::string& folder : folders) {
        for (const fs::path& source : {script, data}) {
          if (Read(served / folder / source.filename()) != Read(source)) {
            return false;
          }
        }
      }
      return true;
    };
    const auto expect_copies = [&](const ProcessResult& made, const std::string& when) {
      if (made.exit_code == 0) {
        WaitFor(copies_there);
      }
      for (const std::string& folder : folders) {
        for (const fs::path& source : {script, data}) {
          EXPECT_EQ(Digest(Read(served / folder / source.filename())), Digest(Read(source)))
              << folder << "/" << source.filename().string() << ", " << when;
        }
      }
      EXPECT_EQ(Digest(Read(own)), Digest(std::string(3000, 'o'))) << when;
    };
    const std::string summary = std::to_string(folders.size() * 3 - 1) +
                                " copies made, 1 skipped as the same file, 0 failed\n";

    // New copies.
    Write(script, std::string(5000, 's'));
    Write(data, std::string(200 << 10, 'd'));
    fs::permissions(script, static_cast<fs::perms>(0755));
    fs::permissions(data, static_cast<fs::perms>(0640));
    const ProcessResult first = run();
    EXPECT_EQ(first.exit_code, 0) << asked << ": " << first.err;
    EXPECT_EQ(first.err, "") << asked;
    EXPECT_EQ(first.out, summary) << asked;
    expect_copies(first, "new, " + asked);
    if (kind.keeps_modes) {
      for (const std::string& folder : folders) {
        EXPECT_EQ(BitsOf(served / folder / "run.sh"), 0755u) << folder << ", " << asked;
        EXPECT_EQ(BitsOf(served / folder / "data.bin"), 0640u) << folder << ", " << asked;
      }
      fs::permissions(fs::path(share) / "f1/run.sh", static_cast<fs::perms>(0700));
    }

    // Over the old copies, with shorter sources: nothing of the old bytes is left.
    Write(script, std::string(1000, 'S'));
    Write(data, std::string(100 << 10, 'D'));
    const ProcessResult again = run();
    EXPECT_EQ(again.exit_code, 0) << asked << ": " << again.err;
    EXPECT_EQ(again.err, "") << asked;
    EXPECT_EQ(again.out, summary) << asked;
    expect_copies(again, "replaced, " + asked);
    if (kind.keeps_modes) {
      EXPECT_EQ(BitsOf(served / "f1/run.sh"), 0700u) << "an old copy keeps its bits, " << asked;
    }
  }
  EXPECT_THAT(bed.Stop(), IsEmpty());
}

// Interrupted while large copies stream (each larger than a block of the program, so
// caught halfway), over old copies and into empty folders: the run ends with 130, and
// what it leaves on the server is only whole copies, old or new, never a part.
TEST_P(NetworkShare, AnInterruptedRunLeavesOnlyWholeCopies) {
  ShareBed bed(GetParam(), base_ / "bed");
  if (!bed.skip().empty()) {
    GTEST_SKIP() << bed.skip();
  }
  ASSERT_THAT(bed.failure(), IsEmpty());
  const std::string share = bed.mount();
  const fs::path served = bed.served();
  const std::vector<std::string> folders = {"a", "b", "c", "d", "e", "f"};
  for (const std::string& folder : folders) {
    fs::create_directories(served / folder);
  }
  const std::string old_bytes(1000, 'o');
  Write(served / "a/large.bin", old_bytes);
  Write(served / "d/large.bin", old_bytes);
  const fs::path source = base_ / "sources/large.bin";
  Write(source, std::string(std::size_t{24} << 20, 'L'));
  const std::string new_bytes = Read(source);

  const fs::path output = base_ / "output";
  const pid_t run = Spawn({kTresselCopy, share, source.string()}, output);
  ASSERT_GT(run, 0);
  // A copy is halfway when the server holds part of it.
  const bool caught = WaitFor([&] {
    for (const std::string& folder : folders) {
      std::error_code missing;
      const std::uintmax_t size = fs::file_size(served / folder / "large.bin", missing);
      if (!missing && size > old_bytes.size() && size < new_bytes.size()) {
        return true;
      }
    }
    return false;
  });
  ::kill(run, SIGINT);
  const int exit_code = AwaitExit(run);
  ASSERT_TRUE(caught) << "no copy was ever caught halfway: " << Read(output);
  EXPECT_EQ(exit_code, 130) << Read(output);
  EXPECT_THAT(Read(output), HasSubstr("tressel-copy: interrupted; the run ended early\n"));
  // gvfs finishes with a file when it lets go of it, after the program's close: what
  // is left settles into whole copies.
  const auto whole = [&] {
    for (const std::string& folder : folders) {
      const fs::path copy = served / folder / "large.bin";
      if (fs::exists(copy) && Read(copy) != old_bytes && Read(copy) != new_bytes) {
        return false;
      }
    }
    return true;
  };
  WaitFor(whole);
  for (const std::string& folder : folders) {
    const fs::path copy = served / folder / "large.bin";
    if (fs::exists(copy)) {
      const std::string left = Digest(Read(copy));
      EXPECT_TRUE(left == Digest(old_bytes) || left == Digest(new_bytes)) << folder << ": " << left;
    }
  }
  EXPECT_THAT(bed.Stop(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, NetworkShare, ::testing::ValuesIn(ShareKinds()), CaseName());

}  // namespace
}  // namespace tressel::test
