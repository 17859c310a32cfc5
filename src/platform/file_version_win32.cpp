#include <windows.h>

#include <vector>

#include "platform/file_version.h"
#include "platform/io_error.h"
#include "platform/wide_text.h"

namespace tressel::platform {

namespace {

[[noreturn]] void ThrowLastError(const std::string& path) {
  throw IoError(static_cast<int>(::GetLastError()), path);
}

}  // namespace

FileVersion ReadFileVersion(const std::string& path) {
  const std::wstring wide_path = ToWide(path);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(wide_path.c_str(), &ignored);
  if (size == 0) {
    ThrowLastError(path);
  }
  std::vector<std::byte> data(size);
  if (!::GetFileVersionInfoW(wide_path.c_str(), 0, size, data.data())) {
    ThrowLastError(path);
  }
  void* fixed = nullptr;
  UINT fixed_size = 0;
  // VerQueryValueW sets no error code of its own: a missing or damaged fixed part
  // is reported as missing version data, not with whatever code came before.
  if (!::VerQueryValueW(data.data(), L"\\", &fixed, &fixed_size) || fixed == nullptr ||
      fixed_size < sizeof(VS_FIXEDFILEINFO)) {
    throw IoError(kErrorNoVersionData, path);
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  if (info->dwSignature != VS_FFI_SIGNATURE) {
    throw IoError(kErrorNoVersionData, path);
  }
  return {info->dwFileVersionMS, info->dwFileVersionLS};
}

}  // namespace tressel::platform
