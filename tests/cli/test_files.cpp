/*
 * Small file helpers for the process tests. Both listing functions go through one recursive walk,
 * which reads each file's content only on request and sorts the result, because the iterator
 * promises no order.
 */
#include "test_files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tressel::test {

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // An unopened or empty file inserts nothing, so the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

namespace {

std::vector<std::string> RegularFilesBelow(const std::filesystem::path& root, bool with_content) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // The walk does not descend into links to folders, and this test leaves out folders
    // themselves.
    if (entry.is_regular_file()) {
      std::string file = std::filesystem::relative(entry.path(), root).string();
      if (with_content) {
        file += '=';
        file += Read(entry.path());
      }
      files.push_back(std::move(file));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
  return RegularFilesBelow(root, false);
}

std::vector<std::string> FilesAndContentBelow(const std::filesystem::path& root) {
  return RegularFilesBelow(root, true);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line: "a\n" gives one entry.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tressel::test
