// Windows branch of folder enumeration; compiled only on Windows.
#include <windows.h>

#include <string>

#include "platform/directory.h"
#include "platform/path_text.h"
#include "platform/wide_text.h"

namespace tressel::platform {

struct DirectoryReader::State {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  // The first entry comes with FindFirstFileW and is handed out by the first Next().
  bool first_pending = true;
  std::string name;
  std::optional<FileIdentity> identity;

  ~State() {
    if (find != INVALID_HANDLE_VALUE) {
      ::FindClose(find);
    }
  }
};

namespace {

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

std::optional<FileIdentity> FolderIdentity(const std::wstring& folder) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder; no access rights are needed to
  // ask for its identity.
  const HANDLE handle =
      ::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  if (!known) {
    return std::nullopt;
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

DirectoryReader::DirectoryReader(std::unique_ptr<State> state) noexcept
    : state_(std::move(state)) {}
DirectoryReader::DirectoryReader(DirectoryReader&&) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&&) noexcept = default;
DirectoryReader::~DirectoryReader() = default;

std::optional<DirectoryReader> DirectoryReader::Open(const std::string& path) {
  std::wstring folder = ToWide(path);
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L':') {
    folder += L'\\';
  }
  const std::wstring pattern = folder + L"*.*";
  auto state = std::make_unique<State>();
  // Plain FindFirstFileW: the basic-info and large-fetch variants need Windows 7.
  state->find = ::FindFirstFileW(pattern.c_str(), &state->data);
  if (state->find == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  state->identity = FolderIdentity(folder.empty() ? std::wstring(L".") : folder);
  return DirectoryReader(std::move(state));
}

std::optional<FileIdentity> DirectoryReader::Identity() const {
  return state_->identity;
}

bool DirectoryReader::Next() {
  for (;;) {
    if (state_->first_pending) {
      state_->first_pending = false;
    } else if (!::FindNextFileW(state_->find, &state_->data)) {
      return false;
    }
    if (!IsDotOrDotDot(state_->data.cFileName)) {
      state_->name = FromWide(state_->data.cFileName);
      return true;
    }
  }
}

std::string_view DirectoryReader::Name() const {
  return state_->name;
}

bool DirectoryReader::IsHidden() const {
  return (state_->data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool DirectoryReader::IsSystem() const {
  return (state_->data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
}

bool DirectoryReader::IsFolder() {
  // Links and junctions to folders carry the directory attribute themselves.
  return (state_->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace tressel::platform
