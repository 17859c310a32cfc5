#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tressel::core {

// A failure of the first-start step, carrying the message the user is shown.
class ModuleFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Resource EN not found", for a program that does not carry its module.
ModuleFailure ResourceNotFound(std::string_view resource_name);

// Whether the module file lies in the current directory (a folder of that name is
// no file). Throws OsError when the current directory cannot be read.
bool ModuleFilePresent();

// The bytes of the module file at `path`, read whole; nullopt when it cannot be
// loaded: anything but a regular file (a folder, a FIFO, a device, also behind a
// link, which is followed: a package may place the module so), a file that cannot
// be opened or read, or one longer than kLargestModuleFile. Never waits for a FIFO's
// writer, and reads no more than kLargestModuleFile + 1 bytes.
std::optional<std::string> ReadModuleFile(const std::string& path);

// Writes `module` whole as the module file in the current directory, replacing a
// regular file there, with ordinary read and write permissions; returns its path.
// The file is never written through a symbolic link, nor is anything but a regular
// file emptied. Throws ModuleFailure: "Cannot create file "<path>". <reason>" when it
// cannot be created (the system's text, or "Is a symbolic link", "Not a regular
// file"), "Stream write error" when writing or closing it fails (the short file is
// left: it counts as present from then on).
std::string WriteModuleFile(std::span<const std::byte> module);

// Marks the module file in the current directory hidden and system where the
// platform has those attributes. A failure is ignored.
void MarkModuleFile() noexcept;

}  // namespace tressel::core
