#include "cli/terminal_progress.h"

namespace tressel::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void TerminalProgress::StartFile(int folder, int folders, std::int64_t size) {
  const bool new_folder = folder != folder_;
  folder_ = folder;
  folders_ = folders;
  size_ = size;
  maximum_ = 0;
  position_ = 0;
  Draw(new_folder);
}

void TerminalProgress::SetPosition(std::int32_t value) {
  position_ = value;
  Draw(false);
}

void TerminalProgress::Draw(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && shown_ && now - last_draw_ < kRedrawInterval) {
    return;
  }
  last_draw_ = now;
  // The indicator counts in scaled units for files of 2 GiB and more; the bytes
  // shown are the same share of the file's size.
  const std::int64_t done =
      maximum_ > 0 ? static_cast<std::int64_t>(static_cast<double>(size_) * position_ / maximum_)
                   : 0;
  std::fprintf(terminal_, "\rfolder %d of %d: %lld of %lld bytes\033[K", folder_, folders_,
               static_cast<long long>(done), static_cast<long long>(size_));
  std::fflush(terminal_);
  shown_ = true;
}

void TerminalProgress::Erase() {
  if (shown_) {
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
  }
}

}  // namespace tressel::cli
