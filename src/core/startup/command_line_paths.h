#pragma once

#include <string>
#include <string_view>

namespace tressel::core {

// What a path named on the command line is to the window.
enum class PathKind {
  kFolder,   // listed as a folder confirmed in the folder browser
  kFile,     // added as a file chosen in the file dialog
  kRefused,  // names nothing, or something that is neither (a FIFO, a device, a socket)
};

// Looks at what `path` names now, links followed (as the dialogs follow them).
PathKind KindOfPath(const std::string& path);

// True for a path that names the same from any current folder: here one that begins
// with '/'; on Windows a drive with its root ("C:\", "C:/") or a UNC or device path
// ("\\server\share", "\\?\...", also with '/').
bool IsAbsolutePath(std::string_view path);

// `path` as a path that means the same from any current folder: a relative one is
// put after `current_folder` (leading "./" left off, "." is the folder itself).
// Nothing is resolved: links and ".." stay as written.
std::string AbsolutePath(std::string_view path, std::string_view current_folder);

// A folder path as the folder browser confirms one: without trailing separators,
// except for a root, which keeps its own.
std::string FolderTextOf(std::string_view path);

// The error notice for a refused path, Persian and English.
std::string RefusedPathNotice(std::string_view path);

}  // namespace tressel::core
