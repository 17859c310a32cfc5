#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/copy/progress_indicator.h"
#include "platform/io_error.h"

namespace tressel::test {

// The UTF-8 text of `path` with the platform's separators, as the file layer takes
// paths, and back.
std::string Utf8(const std::filesystem::path& path);
std::filesystem::path PathOf(const std::string& utf8);

// `text` with each '/' replaced by the platform's separator, for expected paths
// written with '/'.
std::string Native(std::string text);
std::vector<std::string> Native(std::vector<std::string> texts);

// Makes the existing file or folder at `path` hidden as the platform knows it: its
// name begins with a dot here; on Windows it gets the hidden attribute too.
void MakeHidden(const std::string& path);

// The error code of the IoError that `call` throws, or -1 when it throws none.
template <class F>
int ErrorCodeOf(F&& call) {
  try {
    call();
  } catch (const platform::IoError& error) {
    return error.code();
  }
  return -1;
}

// A folder of its own for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder's path as the file layer takes it: UTF-8.
  std::string text() const { return Utf8(path_); }
  // The folder's path joined with `relative` ('/' between names there stands for
  // the platform's separator), as UTF-8.
  std::string operator/(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// `size` bytes of a pattern that differs at every position of a block, so that a
// misplaced or repeated block shows.
std::string PatternBytes(std::size_t size, unsigned seed = 1);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool Exists(const std::string& path);

// Records every call made to it, as text, into a log it may share with others.
class RecordingIndicator : public core::ProgressIndicator {
 public:
  explicit RecordingIndicator(std::vector<std::string>& log, std::string prefix = "")
      : log_(log), prefix_(std::move(prefix)) {}
  void SetMinimum(std::int32_t value) override;
  void SetMaximum(std::int32_t value) override;
  void SetPosition(std::int32_t value) override;

  std::int32_t minimum = 0, maximum = 100, position = 0;
  std::function<void()> after_position;  // runs after every SetPosition

 private:
  std::vector<std::string>& log_;
  std::string prefix_;
};

// Why the POSIX means below (a forked child, another user, the system's counters of
// reads and descriptors) are missing on this platform; empty where they are there.
// Tests that need them skip with this reason.
const char* PosixMeansMissing();

// Runs `body` in a forked child and returns its exit code (or 128 + signal). As root
// the child first drops to the unprivileged user nobody, so that permission bits
// hold in it; `drop_privileges` false keeps the caller's user.
int RunInChild(const std::function<int()>& body, bool drop_privileges);

// The output (standard output and standard error together) and exit code of
// `program` run with `arguments`, given to it as UTF-8 (as UTF-16 on Windows).
std::pair<std::string, int> RunForOutput(const std::string& program,
                                         const std::vector<std::string>& arguments = {});

// The number of read() calls this process has made so far.
std::uint64_t ReadCallsSoFar();
// The number of descriptors this process has open.
int OpenDescriptorCount();

// Waits until `state` holds, or until a deadline far beyond any wait of a sound run
// has passed; whether it held.
bool WaitUntil(const std::function<bool()>& state);

}  // namespace tressel::test
