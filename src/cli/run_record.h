#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/copy/content_digest.h"
#include "core/copy/copy_observer.h"

namespace tressel::cli {

// What the record of a run knows of each FILE before the first copy.
struct RecordedFile {
  std::int64_t bytes = 0;
  core::ContentDigest digest;
};

// Reads each of `files` once for its size and digest. Throws platform::IoError.
std::vector<RecordedFile> RecordFiles(const std::vector<std::string>& files);

// --report: one JSON object per line for each copy begun, in the order the run tells
// them, and a last one with the totals; written as the run goes, flushed when it
// ends, also when it was interrupted. See HelpText() for the fields.
class RunRecord final : public core::CopyObserver {
 public:
  // `path` is opened (created or emptied) at once; throws std::runtime_error when it
  // cannot be. `folder`: FOLDER as given. `folders_not_read`: asked when the run ends.
  RunRecord(const std::string& path, const std::string& folder, std::vector<RecordedFile> files,
            std::function<long long()> folders_not_read);

  void Copied(const core::CopyStep& step) override;
  void Replaced(const core::CopyStep& step, bool backed_up) override;
  void Skipped(const core::CopyStep& step, core::SkipReason reason) override;
  void Failed(const core::CopyStep& step, std::string_view reason) override;
  void RunEnded(const core::CopyTally& tally, bool stopped) override;

  // Where the count of folders not read comes from, when known after construction.
  void CountFoldersNotRead(std::function<long long()> count) {
    folders_not_read_ = std::move(count);
  }

  // Every line reached the file, flushed.
  bool written() const { return written_; }

 private:
  void Line(const core::CopyStep& step, std::string_view result, std::string_view reason,
            bool backed_up);

  std::ofstream out_;
  std::string folder_;
  std::size_t prefix_;  // FOLDER and its separator, cut from each destination
  std::vector<RecordedFile> files_;
  std::function<long long()> folders_not_read_;
  // The fields every line begins with, up to the destination's value.
  std::string opening_;
  // Per FILE: its "file" field, and its "bytes" and "digest" fields, each after a comma.
  struct FileFields {
    std::string name;
    std::string content;
  };
  std::vector<FileFields> file_fields_;
  std::string line_;
  bool written_ = true;
};

// Tells two observers everything, `first` first.
class BothObservers final : public core::CopyObserver {
 public:
  BothObservers(core::CopyObserver& first, core::CopyObserver& second)
      : first_(first), second_(second) {}

  void RunStarted(int folders) override {
    first_.RunStarted(folders);
    second_.RunStarted(folders);
  }
  void FolderReached(int folder, const std::string& entry) override {
    first_.FolderReached(folder, entry);
    second_.FolderReached(folder, entry);
  }
  void CopyStarting(const core::CopyStep& step) override {
    first_.CopyStarting(step);
    second_.CopyStarting(step);
  }
  void Copied(const core::CopyStep& step) override {
    first_.Copied(step);
    second_.Copied(step);
  }
  void Replaced(const core::CopyStep& step, bool backed_up) override {
    first_.Replaced(step, backed_up);
    second_.Replaced(step, backed_up);
  }
  void Skipped(const core::CopyStep& step, core::SkipReason reason) override {
    first_.Skipped(step, reason);
    second_.Skipped(step, reason);
  }
  void Failed(const core::CopyStep& step, std::string_view reason) override {
    first_.Failed(step, reason);
    second_.Failed(step, reason);
  }
  void FinishFailed(std::string_view reason) override {
    first_.FinishFailed(reason);
    second_.FinishFailed(reason);
  }
  void RunEnded(const core::CopyTally& tally, bool stopped) override {
    // The record is complete before the summary line says the run is over.
    second_.RunEnded(tally, stopped);
    first_.RunEnded(tally, stopped);
  }

 private:
  core::CopyObserver& first_;
  core::CopyObserver& second_;
};

}  // namespace tressel::cli
