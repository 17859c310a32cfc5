// Windows branch of the folder layer; compiled only on Windows.
//
// Win32 opens by path, not relative to a handle. A Folder therefore keeps its path
// text beside a handle that does not share deletion: while it is open the folder can
// be neither renamed nor removed, nor can any folder above it, so the text keeps
// naming the folder that was opened. Links and junctions (reparse points of the
// symbolic-link and mount-point kinds) are never followed below a folder the user
// named: subfolders and files are opened with FILE_FLAG_OPEN_REPARSE_POINT, and a
// reparse point of those kinds is refused.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/directory.h"
#include "platform/file_internal.h"
#include "platform/io_error.h"
#include "platform/path_text.h"
#include "platform/wide_text.h"

namespace tressel::platform {

namespace {

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// No FILE_SHARE_DELETE: see above.
constexpr DWORD kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// The reparse points that lead elsewhere: symbolic links, junctions, mount points.
bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The full form of `path` behind the \\?\ prefix, which lifts MAX_PATH from every
// call made with it, so that the walk reaches folders however deep they lie. The
// prefix also turns off the system's reading of "/", "." and "..", so the path is made
// full (and thereby plain) first.
std::wstring LongPathOf(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
    return path;
  }
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return path;  // the open that follows reports the error
  }
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) {
    return path;
  }
  full.resize(length);
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  }
  return L"\\\\?\\" + full;
}

std::wstring WithSeparator(std::wstring path) {
  if (path.empty()) {
    return L".\\";
  }
  if (path.back() != L'\\' && path.back() != L'/' && path.back() != L':') {
    path += L'\\';
  }
  return path;
}

// The name as one entry of a folder: no separator, no drive, not "." or "..".
int NameError(std::string_view name) {
  if (name.empty()) {
    return ERROR_FILE_NOT_FOUND;
  }
  if (name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return ERROR_INVALID_NAME;
  }
  return 0;
}

struct HandleInfo {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD reparse_tag = 0;
  DWORD file_type = FILE_TYPE_UNKNOWN;
};

// What the open `handle` is; false when the system cannot tell.
bool InfoOf(HANDLE handle, HandleInfo& out) {
  if (!::GetFileInformationByHandle(handle, &out.info)) {
    return false;
  }
  if ((out.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
      out.reparse_tag = tag.ReparseTag;
    }
  }
  out.file_type = ::GetFileType(handle);
  return true;
}

EntryType TypeOf(const HandleInfo& info) {
  const DWORD attributes = info.info.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkTag(info.reparse_tag)) {
    return EntryType::kLink;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EntryType::kFolder;
  }
  switch (info.file_type) {
    case FILE_TYPE_DISK:
      return EntryType::kRegularFile;
    case FILE_TYPE_CHAR:
      return EntryType::kCharacterDevice;  // CON, NUL, COM1 and their kin
    case FILE_TYPE_PIPE:
      return EntryType::kFifo;
    default:
      return EntryType::kOther;
  }
}

}  // namespace

// --- Folder -------------------------------------------------------------------------

Folder::Folder(Handle handle, std::wstring path, FileIdentity identity) noexcept
    : handle_(handle), path_(std::move(path)), identity_(identity) {}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)),
      path_(std::move(other.path_)),
      identity_(other.identity_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    path_ = std::move(other.path_);
    identity_ = other.identity_;
  }
  return *this;
}

Folder::~Folder() {
  Release();
}

void Folder::Release() noexcept {
  if (handle_ != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
}

Folder Folder::Open(const std::string& path) {
  const std::wstring folder = WithSeparator(LongPathOf(WithSeparator(ToWide(path))));
  // The user's text: links in it are followed (no FILE_FLAG_OPEN_REPARSE_POINT).
  HANDLE handle = ::CreateFileW(folder.c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw IoError(static_cast<int>(::GetLastError()), path);
  }
  HandleInfo info;
  if (!InfoOf(handle, info) || TypeOf(info) != EntryType::kFolder) {
    ::CloseHandle(handle);
    throw IoError(kErrorNotFolder, path);
  }
  return Folder(handle, folder, IdentityOf(info.info));
}

Folder Folder::OpenSubfolder(std::string_view name) const {
  if (const int error = NameError(name); error != 0) {
    throw IoError(error, std::string(name));
  }
  const std::wstring child = path_ + ToWide(name);
  HANDLE handle = ::CreateFileW(child.c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw IoError(static_cast<int>(::GetLastError()), std::string(name));
  }
  HandleInfo info;
  const EntryType type = InfoOf(handle, info) ? TypeOf(info) : EntryType::kOther;
  if (type != EntryType::kFolder) {
    ::CloseHandle(handle);
    throw IoError(type == EntryType::kLink ? kErrorIsLink : kErrorNotFolder, std::string(name));
  }
  return Folder(handle, WithSeparator(child), IdentityOf(info.info));
}

Folder Folder::OpenBelow(std::string_view relative) const {
  // Name by name: each open handle, which does not share deletion, keeps the text of
  // its folder naming it for the next name, and no name is a link or junction.
  return internal::OpenBelowNameByName(*this, relative);
}

Folder Folder::OpenAncestor(std::size_t levels) const {
  // The held handles keep every folder above this one where its text says, so the
  // ancestor is this text less `levels` names; the caller compares identities.
  std::wstring path = path_;
  for (std::size_t i = 0; i < levels; ++i) {
    if (path == L".\\" || path.ends_with(L"..\\")) {
      path += L"..\\";  // a relative text that has no names left to drop
      continue;
    }
    path.pop_back();  // the separator after the last name
    const std::size_t cut = path.find_last_of(L"\\/:");
    path = cut == std::wstring::npos ? std::wstring(L".\\") : path.substr(0, cut + 1);
  }
  return Open(FromWide(path));
}

std::optional<EntryStatus> Folder::StatusOf(std::string_view name) const noexcept {
  try {
    if (NameError(name) != 0) {
      return std::nullopt;
    }
    const std::wstring entry = path_ + ToWide(name);
    // FILE_READ_ATTRIBUTES opens no device for reading or writing.
    HANDLE handle = ::CreateFileW(
        entry.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return std::nullopt;
    }
    HandleInfo info;
    const bool known = InfoOf(handle, info);
    ::CloseHandle(handle);
    if (!known) {
      return std::nullopt;
    }
    const BY_HANDLE_FILE_INFORMATION& data = info.info;
    return EntryStatus{
        TypeOf(info), IdentityOf(data),
        static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                  data.nFileSizeLow),
        internal::NanosecondsSince1970(
            (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime)};
  } catch (...) {
    return std::nullopt;
  }
}

bool Folder::RemoveFileIfSame(std::string_view name, const FileIdentity& identity) const noexcept {
  try {
    if (NameError(name) != 0) {
      return false;
    }
    const std::wstring entry = path_ + ToWide(name);
    // The file checked is the file deleted: the deletion goes through this handle.
    HANDLE handle = ::CreateFileW(entry.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return false;
    }
    HandleInfo info;
    bool removed = false;
    if (InfoOf(handle, info) && TypeOf(info) == EntryType::kRegularFile &&
        IdentityOf(info.info) == identity) {
      FILE_DISPOSITION_INFO disposition{TRUE};
      removed = ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                             sizeof disposition) != 0;
    }
    ::CloseHandle(handle);
    return removed;
  } catch (...) {
    return false;
  }
}

void Folder::MoveEntry(std::string_view from, std::string_view to, bool replace,
                       const std::string& shown) const {
  if (const int error = NameError(from) != 0 ? NameError(from) : NameError(to); error != 0) {
    throw IoError(error, shown);
  }
  // The open handle of this folder keeps its path naming it (it does not share
  // deletion), and MoveFileEx moves a link itself, never what it leads to.
  const std::wstring old_entry = path_ + ToWide(from);
  const std::wstring new_entry = path_ + ToWide(to);
  if (!::MoveFileExW(old_entry.c_str(), new_entry.c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD error = ::GetLastError();
    throw IoError(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : static_cast<int>(error),
                  shown);
  }
}

// --- DirectoryReader ------------------------------------------------------------------

struct DirectoryReader::State {
  std::optional<Folder> owned;
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  // The first entry comes with FindFirstFileW and is handed out by the first Next().
  bool first_pending = true;
  std::string name;

  ~State() {
    if (find != INVALID_HANDLE_VALUE) {
      ::FindClose(find);
    }
  }
};

DirectoryReader::DirectoryReader(const Folder& folder) : state_(std::make_unique<State>()) {
  // Plain FindFirstFileW: the basic-info and large-fetch variants need Windows 7. The
  // folder's open handle keeps its path naming it.
  const std::wstring pattern = folder.path() + L"*.*";
  state_->find = ::FindFirstFileW(pattern.c_str(), &state_->data);
}

DirectoryReader::DirectoryReader(std::unique_ptr<State> state) noexcept
    : state_(std::move(state)) {}
DirectoryReader::DirectoryReader(DirectoryReader&&) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&&) noexcept = default;
DirectoryReader::~DirectoryReader() = default;

std::optional<DirectoryReader> DirectoryReader::Open(const std::string& path) {
  std::optional<Folder> folder;
  try {
    folder = Folder::Open(path);
  } catch (const IoError&) {
    return std::nullopt;
  }
  DirectoryReader reader(*folder);
  if (reader.state_->find == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  reader.state_->owned = std::move(folder);
  return reader;
}

bool DirectoryReader::Next() {
  if (state_->find == INVALID_HANDLE_VALUE) {
    return false;
  }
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

bool internal::ListsAsFolder(std::uint32_t attributes, std::uint32_t reparse_tag) noexcept {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkTag(reparse_tag)) {
    return false;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DirectoryReader::IsFolder() {
  // Links and junctions to folders carry the directory attribute themselves; the
  // reparse tag (dwReserved0 when the reparse-point attribute is set) tells them.
  return internal::ListsAsFolder(state_->data.dwFileAttributes, state_->data.dwReserved0);
}

bool IsExistingFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace tressel::platform
