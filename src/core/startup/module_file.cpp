#include "core/startup/module_file.h"

#include "core/startup/language_module.h"
#include "core/startup/os_error.h"
#include "platform/file.h"
#include "platform/file_presence.h"
#include "platform/io_error.h"
#include "platform/process_paths.h"
#include "platform/whole_file.h"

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
  return platform::ReadWholeFile(path, kLargestModuleFile);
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
