#include "core/startup/module_file.h"

#include <cstdint>

#include "core/startup/language_module.h"
#include "core/startup/os_error.h"
#include "platform/file.h"
#include "platform/file_presence.h"
#include "platform/io_error.h"
#include "platform/process_paths.h"

namespace tressel::core {

namespace {

// The current directory, read afresh for every step as the system gives it.
std::string CurrentModulePath() {
  try {
    return ModuleFilePath(platform::CurrentDirectory());
  } catch (const platform::IoError& error) {
    throw OsError(error.code());
  }
}

std::string ErrorText(int code) {
  switch (code) {
    case platform::kErrorPathTooLong:
      return "path too long";
    // The system's own words for these ("Too many levels of symbolic links") would
    // not say what is in the way.
    case platform::kErrorIsLink:
      return "Is a symbolic link";
    case platform::kErrorNotRegularFile:
      return "Not a regular file";
    default:
      return platform::SystemErrorText(code);
  }
}

}  // namespace

ModuleFailure ResourceNotFound(std::string_view resource_name) {
  return ModuleFailure("Resource " + std::string(resource_name) + " not found");
}

std::optional<std::string> ReadModuleFile(const std::string& path) {
  try {
    platform::File file = platform::File::OpenForReading(path);
    const std::int64_t size = file.GetStatus().size;
    if (size < 0 || static_cast<std::uint64_t>(size) > kLargestModuleFile) {
      return std::nullopt;
    }
    // Room for one byte more than the file holds, so that its end shows as a short
    // read; the size is only a hint (the file may grow meanwhile), so a file that
    // fills the room gets room up to one byte beyond the limit, and no more is read.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
      const std::size_t n = file.Read(std::as_writable_bytes(std::span(bytes).subspan(done)));
      if (n == 0) {
        break;
      }
      done += n;
      if (done == bytes.size()) {
        if (done > kLargestModuleFile) {
          return std::nullopt;
        }
        bytes.resize(kLargestModuleFile + 1);
      }
    }
    bytes.resize(done);
    return bytes;
  } catch (const platform::IoError&) {
    return std::nullopt;
  }
}

bool ModuleFilePresent() {
  return platform::FileExists(CurrentModulePath());
}

std::string WriteModuleFile(std::span<const std::byte> module) {
  const std::string path = CurrentModulePath();
  std::optional<platform::File> file;
  try {
    file = platform::File::CreateAlways(path);
  } catch (const platform::IoError& error) {
    throw ModuleFailure("Cannot create file \"" + path + "\". " + ErrorText(error.code()));
  }
  try {
    file->Write(module);
    file->Close();
  } catch (const platform::IoError&) {
    throw ModuleFailure("Stream write error");
  }
  return path;
}

void MarkModuleFile() noexcept {
  try {
    platform::SetHiddenSystemAttributes(CurrentModulePath());
  } catch (const std::exception&) {
    // The attributes are a nicety; the restart goes ahead without them.
  }
}

}  // namespace tressel::core
