// The hand-over over a named pipe, where Qt is built without its network module:
// "\\.\pipe\" + the session's name, local clients only, open to this user alone.
// A thread of the server's own waits for each start, reads its message and answers
// it, so a start has its answer even while the window is busy; the paths then reach
// the window through its event loop.
#include <windows.h>
// After windows.h, whose types it uses.
#include <sddl.h>

#include <QMetaObject>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "core/startup/path_handover.h"
#include "platform/process_start.h"
#include "platform/wide_text.h"
#include "ui/startup/single_instance.h"

namespace tressel::ui {

namespace {

constexpr DWORD kConnectTimeoutMs = 5'000;
constexpr DWORD kPipeBufferBytes = 64 * 1024;

std::wstring PipeName(const QString& name) {
  return L"\\\\.\\pipe\\" + platform::ToWide(name.toStdString());
}

// A handle closed with its owner.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : m_handle(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      m_handle = other.m_handle;
      other.m_handle = nullptr;
    }
    return *this;
  }
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
  void reset() {
    if (valid()) {
      ::CloseHandle(m_handle);
    }
    m_handle = nullptr;
  }

 private:
  HANDLE m_handle;
};

// A security descriptor that lets this user, and no one else, open the pipe.
class UserOnlyAccess {
 public:
  UserOnlyAccess() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return;
    }
    Handle token_handle(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
      return;
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* sid = nullptr;
    if (!::ConvertSidToStringSidW(user->User.Sid, &sid)) {
      return;
    }
    // Protected (no inherited entries): full access for the user's SID only.
    const std::wstring sddl = std::wstring(L"D:P(A;;GA;;;") + sid + L")";
    ::LocalFree(sid);
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                               &m_descriptor, nullptr)) {
      m_attributes.nLength = sizeof m_attributes;
      m_attributes.lpSecurityDescriptor = m_descriptor;
      m_attributes.bInheritHandle = FALSE;
    }
  }
  ~UserOnlyAccess() {
    if (m_descriptor != nullptr) {
      ::LocalFree(m_descriptor);
    }
  }
  UserOnlyAccess(const UserOnlyAccess&) = delete;
  UserOnlyAccess& operator=(const UserOnlyAccess&) = delete;

  SECURITY_ATTRIBUTES* attributes() { return m_descriptor != nullptr ? &m_attributes : nullptr; }

 private:
  PSECURITY_DESCRIPTOR m_descriptor = nullptr;
  SECURITY_ATTRIBUTES m_attributes{};
};

Handle NewPipeInstance(const std::wstring& name, UserOnlyAccess& access, bool first) {
  return Handle(::CreateNamedPipeW(
      name.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, access.attributes()));
}

// Waits for an overlapped call to end, or for the stop event or the deadline; false
// when it did not end (the call is then cancelled).
bool Finished(HANDLE pipe, OVERLAPPED& overlapped, HANDLE stop, DWORD timeout_ms,
              DWORD* transferred) {
  const std::array<HANDLE, 2> events = {overlapped.hEvent, stop};
  const DWORD woke =
      ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, timeout_ms);
  if (woke != WAIT_OBJECT_0) {
    ::CancelIo(pipe);
    ::GetOverlappedResult(pipe, &overlapped, transferred, TRUE);
    return false;
  }
  return ::GetOverlappedResult(pipe, &overlapped, transferred, FALSE) != 0;
}

// Reads exactly `size` bytes, within the message's deadline.
bool ReadAll(HANDLE pipe, char* data, DWORD size, HANDLE stop, HANDLE event) {
  DWORD done = 0;
  while (done < size) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ::ResetEvent(event);
    DWORD got = 0;
    if (!::ReadFile(pipe, data + done, size - done, &got, &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    if (!Finished(pipe, overlapped, stop, PathHandoverServer::kMessageTimeoutMs, &got) ||
        got == 0) {
      return false;
    }
    done += got;
  }
  return true;
}

}  // namespace

struct PathHandoverServer::Listener {
  std::wstring pipeName;
  UserOnlyAccess access;
  Handle first;
  Handle stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::thread thread;

  // One start after the other: its message read, answered and passed on.
  void serve(PathHandoverServer& server) {
    Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Handle pipe = std::move(first);
    while (pipe.valid()) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = event.get();
      ::ResetEvent(event.get());
      bool connected = ::ConnectNamedPipe(pipe.get(), &overlapped) != 0;
      if (!connected) {
        const DWORD error = ::GetLastError();
        DWORD ignored = 0;
        connected = error == ERROR_PIPE_CONNECTED ||
                    (error == ERROR_IO_PENDING &&
                     Finished(pipe.get(), overlapped, stop.get(), INFINITE, &ignored));
      }
      if (::WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) {
        return;
      }
      if (connected) {
        take(server, pipe.get(), event.get());
      }
      ::DisconnectNamedPipe(pipe.get());
      // The same instance waits for the next start.
    }
  }

  void take(PathHandoverServer& server, HANDLE pipe, HANDLE event) {
    std::array<std::byte, core::kHandoverLengthBytes> length{};
    if (!ReadAll(pipe, reinterpret_cast<char*>(length.data()), static_cast<DWORD>(length.size()),
                 stop.get(), event)) {
      return;
    }
    const std::optional<std::size_t> body_length =
        core::HandoverBodyLength(std::span<const std::byte, 4>(length));
    if (!body_length) {
      return;
    }
    std::string body(*body_length, '\0');
    if (!ReadAll(pipe, body.data(), static_cast<DWORD>(body.size()), stop.get(), event)) {
      return;
    }
    DWORD more = 0;
    if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &more, nullptr) && more > 0) {
      return;  // more than one message
    }
    std::optional<std::vector<std::string>> paths = core::HandoverPaths(body);
    if (!paths) {
      return;
    }
    // Asked while the start waits for its answer, before it can end.
    const std::optional<std::int64_t> started =
        platform::StartOfPeer(reinterpret_cast<std::intptr_t>(pipe));
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ::ResetEvent(event);
    DWORD written = 0;
    if (!::WriteFile(pipe, &core::kHandoverTaken, 1, &written, &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      return;
    }
    if (!Finished(pipe, overlapped, stop.get(), kMessageTimeoutMs, &written) || written != 1) {
      return;
    }
    ::FlushFileBuffers(pipe);
    QMetaObject::invokeMethod(
        &server,
        [&server, taken = std::move(*paths), started] {
          emit server.pathsHandedOver(taken, started);
        },
        Qt::QueuedConnection);
  }
};

PathHandoverServer::PathHandoverServer(const QString& name)
    : m_name(name), m_listener(std::make_unique<Listener>()) {}

PathHandoverServer::~PathHandoverServer() {
  if (m_listener->thread.joinable()) {
    ::SetEvent(m_listener->stop.get());
    m_listener->thread.join();
  }
}

std::unique_ptr<PathHandoverServer> PathHandoverServer::listen(const QString& name) {
  if (name.isEmpty()) {
    return nullptr;
  }
  std::unique_ptr<PathHandoverServer> handover(new PathHandoverServer(name));
  Listener& listener = *handover->m_listener;
  listener.pipeName = PipeName(name);
  if (listener.access.attributes() == nullptr || !listener.stop.valid()) {
    return nullptr;
  }
  // The first instance only: a window that listens already keeps its pipe. A pipe
  // ends with the last process that holds it, so no crash leaves one behind.
  listener.first = NewPipeInstance(listener.pipeName, listener.access, /*first=*/true);
  if (!listener.first.valid()) {
    return nullptr;
  }
  PathHandoverServer& server = *handover;
  listener.thread = std::thread([&listener, &server] { listener.serve(server); });
  return handover;
}

Handover handPathsOver(const QString& name, std::span<const std::string> paths) {
  const std::optional<std::string> frame = core::HandoverFrame(paths);
  if (name.isEmpty() || !frame) {
    return Handover::kNoWindow;
  }
  const std::wstring pipe_name = PipeName(name);
  Handle pipe;
  for (;;) {
    pipe = Handle(::CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                nullptr));
    if (pipe.valid()) {
      break;
    }
    // Busy with another start: waited for, as long as a connection may take.
    if (::GetLastError() != ERROR_PIPE_BUSY ||
        !::WaitNamedPipeW(pipe_name.c_str(), kConnectTimeoutMs)) {
      return Handover::kNoWindow;
    }
  }
  DWORD written = 0;
  if (!::WriteFile(pipe.get(), frame->data(), static_cast<DWORD>(frame->size()), &written,
                   nullptr) ||
      written != frame->size()) {
    return Handover::kUnanswered;
  }
  char answer = 0;
  DWORD read = 0;
  if (!::ReadFile(pipe.get(), &answer, 1, &read, nullptr) || read != 1) {
    return Handover::kUnanswered;
  }
  return answer == core::kHandoverTaken ? Handover::kTaken : Handover::kUnanswered;
}

}  // namespace tressel::ui
