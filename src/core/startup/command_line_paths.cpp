#include "core/startup/command_line_paths.h"

#include <filesystem>
#include <system_error>

#include "platform/path_text.h"

namespace tressel::core {

PathKind KindOfPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    return PathKind::kRefused;
  }
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(platform::FileSystemPath(path), error);
  if (error) {
    return PathKind::kRefused;
  }
  if (std::filesystem::is_directory(status)) {
    return PathKind::kFolder;
  }
  if (std::filesystem::is_regular_file(status)) {
    return PathKind::kFile;
  }
  return PathKind::kRefused;
}

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
    return true;
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return path.size() >= 3 && letter(path[0]) && path[1] == ':' && separator(path[2]);
#else
  return !path.empty() && path.front() == '/';
#endif
}

std::string AbsolutePath(std::string_view path, std::string_view current_folder) {
  if (path.empty() || IsAbsolutePath(path)) {
    return std::string(path);
  }
#ifdef _WIN32
  // Drive-relative ("C:x") and rooted ("\x") paths depend on more than one folder:
  // the system completes them.
  if (platform::FileSystemPath(path).has_root_name() ||
      platform::FileSystemPath(path).has_root_directory()) {
    std::error_code error;
    const std::filesystem::path whole =
        std::filesystem::absolute(platform::FileSystemPath(path), error);
    if (!error) {
      const std::u8string text = whole.u8string();
      return std::string(text.begin(), text.end());
    }
    return std::string(path);
  }
#endif
  while (path.size() >= 2 && path[0] == '.' && platform::IsNameBoundary(path[1]) &&
         path[1] != ':') {
    path.remove_prefix(2);
    while (!path.empty() && platform::IsNameBoundary(path.front()) && path.front() != ':') {
      path.remove_prefix(1);
    }
  }
  std::string whole(current_folder);
  if (path.empty() || path == ".") {
    return whole;
  }
  if (whole.empty() || !platform::IsNameBoundary(whole.back())) {
    whole += platform::kSeparator;
  }
  whole += path;
  return whole;
}

std::string FolderTextOf(std::string_view path) {
  std::string text(path);
  while (text.size() > 1 && (text.back() == '/' || text.back() == platform::kSeparator)) {
#ifdef _WIN32
    if (text.size() == 3 && text[1] == ':') {
      break;  // a drive root keeps its separator, as the browser gives it
    }
#endif
    text.pop_back();
  }
  return text;
}

std::string RefusedPathNotice(std::string_view path) {
  // The path reads left to right in both parts (LRE ... PDF), so that its separators
  // and any Persian name in it stay in place inside the right-to-left notice.
  const std::string shown = "\u202A" + std::string(path) + "\u202C";
  return "این مسیر نه فایل است و نه پوشه: " + shown + "\rNeither a file nor a folder: " + shown;
}

}  // namespace tressel::core
