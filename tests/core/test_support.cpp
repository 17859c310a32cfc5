/*
 * Helps the tests with temporary folders, whole-file reads and writes, repeatable bytes, a
 * progress recorder and a wait for other threads. Text is UTF-8 throughout; PathOf and Utf8
 * convert it by way of char8_t strings, so names outside ASCII do not depend on the Windows code
 * page.
 */
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/path_text.h"

namespace tressel::test {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  fs::path preferred = path;
  preferred.make_preferred();
  const std::u8string text = preferred.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathOf(const std::string& utf8) {
  fs::path path(std::u8string(utf8.begin(), utf8.end()));
  path.make_preferred();
  return path;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal there and does not throw out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string Native(std::string text) {
  std::replace(text.begin(), text.end(), '/', platform::kSeparator);
  return text;
}

std::vector<std::string> Native(std::vector<std::string> texts) {
  for (std::string& text : texts) {
    text = Native(std::move(text));
  }
  return texts;
}

std::string TempDir::operator/(const std::string& relative) const {
  return Utf8(path_ / PathOf(relative));
}

std::string PatternBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    // The 32-bit state wraps, so the same size and seed give the same bytes.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream content;
  // For an empty file this sets failbit on content, but str() still returns the empty string.
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  std::error_code error;
  // A link counts as existing even when its target is gone.
  return fs::symlink_status(PathOf(path), error).type() != fs::file_type::not_found;
}

void RecordingIndicator::SetMinimum(std::int32_t value) {
  minimum = value;
  log_.push_back(prefix_ + "min " + std::to_string(value));
}

void RecordingIndicator::SetMaximum(std::int32_t value) {
  maximum = value;
  log_.push_back(prefix_ + "max " + std::to_string(value));
}

void RecordingIndicator::SetPosition(std::int32_t value) {
  position = value;
  log_.push_back(prefix_ + "pos " + std::to_string(value));
  // The hook runs after the position is stored and logged, so it can look at both.
  if (after_position) {
    after_position();
  }
}

bool WaitUntil(const std::function<bool()>& state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tressel::test
