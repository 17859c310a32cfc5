#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/wide_text.h"
#include "test_support.h"

namespace tressel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // A name of the process and a counter: no mkdtemp here, and creation fails
  // rather than reusing a folder that is already there.
  static unsigned counter = 0;
  // The counter goes on across attempts and folders, so a name left behind by an earlier process
  // with the same id costs one attempt.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("tressel-test-" + std::to_string(::GetCurrentProcessId()) +
                                     "-" + std::to_string(++counter));
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

void MakeHidden(const std::string& path) {
  const std::wstring wide = PathOf(path).wstring();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // The hidden bit joins the attributes already there; setting it alone would clear the others.
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !::SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN)) {
    throw std::runtime_error("cannot hide " + path);
  }
}

const char* PosixMeansMissing() {
  return "needs POSIX means that Windows lacks (fork, another user, mode bits, "
         "/proc counters)";
}

int RunInChild(const std::function<int()>&, bool) {
  throw std::logic_error(PosixMeansMissing());
}

namespace {

// One argument quoted as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
  // Backslashes are held back until the next character shows their meaning: before a quote they
  // double and one more escapes the quote, elsewhere they stay as they are. So a\"b gets three
  // backslashes before its quote.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

}  // namespace

std::pair<std::string, int> RunForOutput(const std::string& program,
                                         const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  const std::wstring application = PathOf(program).wstring();
  std::wstring command_line = Quoted(application);
  for (const std::string& argument : arguments) {
    command_line += L" " + Quoted(platform::ToWide(argument));
  }
  // Under Wine a start now and then fails before the program has run at all: the new
  // process finds the fixed address of Windows' shared user data taken by its heap.
  // wine-run.sh turns address randomisation off so that it never is, where the system
  // allows; elsewhere nothing of the program's own behaviour is in such a failure, so
  // a start is tried a few times, each failure's code kept for the message.
  PROCESS_INFORMATION process{};
  std::string failures;
  constexpr int kStartAttempts = 3;
  bool started = false;
  for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
    started = ::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &startup, &process) != 0;
    if (!started) {
      failures += ' ';
      failures += std::to_string(::GetLastError());
    }
  }
  ::CloseHandle(write_end);
  if (!started) {
    ::CloseHandle(read_end);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on one long sum.
    std::string message = "cannot start ";
    message += program;
    message += " (Windows error codes:";
    message += failures;
    message += ')';
    throw std::runtime_error(message);
  }
  std::string output;
  char buffer[256];
  DWORD n = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    output.append(buffer, n);
  }
  ::CloseHandle(read_end);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return {output, static_cast<int>(code)};
}

std::uint64_t ReadCallsSoFar() {
  throw std::logic_error(PosixMeansMissing());
}

int OpenDescriptorCount() {
  throw std::logic_error(PosixMeansMissing());
}

}  // namespace tressel::test
