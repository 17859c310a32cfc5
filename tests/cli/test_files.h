#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Files and output as the tressel-copy process tests read and write them.
namespace tressel::test {

// Writes `bytes` as the whole content of `path`.
void Write(const std::filesystem::path& path, const std::string& bytes);

// The whole content of `path`; empty when it cannot be read.
std::string Read(const std::filesystem::path& path);

// Every regular file below `root`, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& root);

// Every regular file below `root` with its content, as "relative path=content",
// sorted.
std::vector<std::string> FilesAndContentBelow(const std::filesystem::path& root);

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace tressel::test
