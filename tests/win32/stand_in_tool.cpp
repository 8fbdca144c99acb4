// A stand-in for the outside tools (the indexers and the AVI wrapper) in
// tests on Windows. Copied under the tool's name, it records each of its
// runs and ends as told, both through files beside itself named after its
// own executable (for C:\t\makeAVIS.exe: C:\t\makeAVIS.exe.runs, .exit,
// .hold and .lock):
//
//   <exe>.runs  appended, per run, five fields each ended by a NUL byte:
//               the command line as GetCommandLineA gives it, the current
//               directory, GetStartupInfoA's show-window value in decimal,
//               or "none" when the starter set none, the error mode the
//               tool was given (GetErrorMode, in decimal), and "overlapped"
//               when another run of the same copy was still going as this
//               one started, else "alone".
//   <exe>.exit  read: an exit code in decimal (3, -1, 3221225477 all work),
//               or "crash" to die of an access violation. Missing: exit 0.
//   <exe>.hold  read: milliseconds to run on before ending. Missing: none.
//   <exe>.lock  held open without sharing for the whole run: a run that
//               cannot open it is not the only one going.
//   <exe>.writes  read: bytes written, where there are any, to the file
//               named by the word after "-v", as the AVI wrapper writes
//               its AVI. Missing: nothing written.
//   <exe>.acts  there: the copy reads its line as the real indexer of its
//               file name does (DGIndex.exe, DGAVCIndex.exe, DGIndexNV.exe,
//               ffmsindex.exe, case ignored; tests/support/indexer_models.h),
//               writes what that would write, its messages to standard
//               output, and ends as it would (kWaitsExitCode where it would wait for
//               the user), whatever <exe>.exit says.
//   <exe>.reads appended, per run of an acting copy: what it read its line
//               as, "key=value" lines, ended by a NUL byte.
//   <exe>.index read: "<after>\0<suffix>\0<bytes>", bytes written (after
//               the hold, whatever the ending) to the file the command line
//               names after <after>, <suffix> added, as an indexer writes
//               its index: the word after the word <after>; for an <after>
//               ending in "[", what follows it up to the next "]" (DGIndex's
//               -OF=[...]); for an empty <after>, the last word. Missing:
//               nothing written.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/indexer_models.h"
#include "text/command_line.h"

namespace {

// In UTF-16, so that the tool finds its files whatever the code page.
std::wstring OwnPath() {
  std::wstring path(32 * 1024, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::string CurrentDirectory() {
  const DWORD size = GetCurrentDirectoryA(0, nullptr);
  std::string directory(size, '\0');
  directory.resize(GetCurrentDirectoryA(size, directory.data()));
  return directory;
}

std::string ShowWindowValue() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return "none";
  return std::to_string(startup.wShowWindow);
}

// Appends the whole record in one write, so that runs never interleave.
void AppendRecord(const std::wstring& path, const std::string& record) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(250);
  DWORD put = 0;
  const bool written =
      WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &put, nullptr) &&
      put == record.size();
  CloseHandle(file);
  if (!written) ExitProcess(251);
}

std::string ReadSmallFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[64];
  DWORD got = 0;
  if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) got = 0;
  CloseHandle(file);
  return std::string(buffer, got);
}

// Whether another run of this copy holds the lock at path; where none does,
// this run takes it and holds it until the process ends.
bool AnotherRunHolds(const std::wstring& lock_path) {
  const HANDLE lock = CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
}

// bytes into the file named by the word after "-v" of this run's command
// line, where it has one.
void WriteAfterV(const std::string& bytes) {
  int count = 0;
  LPWSTR* const words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) ExitProcess(252);
  for (int i = 1; i + 1 < count; ++i) {
    if (std::wstring(words[i]) != L"-v") continue;
    const HANDLE file = CreateFileW(words[i + 1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ExitProcess(253);
    DWORD put = 0;
    const bool written =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
        put == bytes.size();
    CloseHandle(file);
    if (!written) ExitProcess(254);
  }
  LocalFree(words);
}

// The files an acting copy opens and writes, by their ANSI names.
class AnsiFiles : public indexer_models::ToolFiles {
 public:
  bool Readable(const std::string& path) override {
    const HANDLE file = Open(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }
  std::optional<std::string> Read(const std::string& path) override {
    const HANDLE file = Open(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) got = 0;
    CloseHandle(file);
    return std::string(buffer, got);
  }
  bool Write(const std::string& path, const std::string& bytes) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const bool written =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
        put == bytes.size();
    CloseHandle(file);
    return written;
  }

 private:
  static HANDLE Open(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

// The file name of path, its letters made small.
std::wstring LowerFileName(const std::wstring& path) {
  std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
  for (wchar_t& c : name)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return name;
}

// What the real indexer of this copy's name would do with its line; false
// where the name is none of theirs.
bool ActAsTheIndexer(const std::wstring& self, indexer_models::Act& act) {
  AnsiFiles files;
  const std::string line = GetCommandLineA();
  const std::wstring name = LowerFileName(self);
  if (name == L"dgindex.exe") {
    act = indexer_models::ActAsDgindex(indexer_models::ArgumentsAfterProgram(line),
                                       CurrentDirectory(), files);
  } else if (name == L"dgavcindex.exe") {
    act = indexer_models::ActAsDgavcindex(indexer_models::ArgumentsAfterProgram(line),
                                          CurrentDirectory(), files);
  } else if (name == L"dgindexnv.exe") {
    act = indexer_models::ActAsDgindexNv(indexer_models::ArgumentsAfterProgram(line), files);
  } else if (name == L"ffmsindex.exe") {
    // A console program: its words as the C run-time splits them.
    act = indexer_models::ActAsFfmsindex(ProgramArgumentsOf<char>(line, LeadBytes()), files);
  } else {
    return false;
  }
  return true;
}

// bytes written whole to path, replacing what was there in place.
void WriteInPlace(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(246);
  DWORD put = 0;
  const bool written =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
      put == bytes.size();
  CloseHandle(file);
  if (!written) ExitProcess(247);
}

// The index as <exe>.index asks for it (see the top), where it does.
void WriteIndex(const std::wstring& order_path) {
  const HANDLE order = CreateFileW(order_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (order == INVALID_HANDLE_VALUE) return;
  char buffer[4096];
  DWORD got = 0;
  if (!ReadFile(order, buffer, sizeof buffer, &got, nullptr)) got = 0;
  CloseHandle(order);
  const std::string text(buffer, got);
  const std::size_t first = text.find('\0'), second = text.find('\0', first + 1);
  if (second == std::string::npos) ExitProcess(248);
  const std::wstring after(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first));
  const std::wstring suffix(text.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                            text.begin() + static_cast<std::ptrdiff_t>(second));
  std::wstring index;
  const std::wstring line = GetCommandLineW();
  if (!after.empty() && after.back() == L'[') {
    const std::size_t at = line.find(after);
    if (at == std::wstring::npos) return;
    index = line.substr(at + after.size(), line.find(L']', at) - at - after.size());
  } else {
    int count = 0;
    LPWSTR* const words = CommandLineToArgvW(line.c_str(), &count);
    if (!words) ExitProcess(249);
    for (int i = 1; i < count; ++i) {
      if (after.empty() ? i + 1 == count : i > 1 && after == words[i - 1]) {
        index = words[i];
        break;
      }
    }
    LocalFree(words);
  }
  if (!index.empty()) WriteInPlace(index + suffix, text.substr(second + 1));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::wstring self = OwnPath();
  // Taken before anything is recorded, so that two runs that overlap at all
  // cannot both find it free.
  const bool overlapped = AnotherRunHolds(self + L".lock");
  std::string record = GetCommandLineA();
  record += '\0';
  record += CurrentDirectory();
  record += '\0';
  record += ShowWindowValue();
  record += '\0';
  record += std::to_string(GetErrorMode());
  record += '\0';
  record += overlapped ? "overlapped" : "alone";
  record += '\0';
  AppendRecord(self + L".runs", record);
  const std::string writes = ReadSmallFile(self + L".writes");
  if (!writes.empty()) WriteAfterV(writes);
  indexer_models::Act act;
  if (GetFileAttributesW((self + L".acts").c_str()) != INVALID_FILE_ATTRIBUTES &&
      ActAsTheIndexer(self, act)) {
    AppendRecord(self + L".reads", act.Reading() + '\0');
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD put = 0;
    if (output != nullptr && output != INVALID_HANDLE_VALUE && !act.output.empty())
      WriteFile(output, act.output.data(), static_cast<DWORD>(act.output.size()), &put, nullptr);
    ExitProcess(static_cast<UINT>(act.end == indexer_models::Act::End::kWaits
                                      ? indexer_models::kWaitsExitCode
                                      : act.exit_code));
  }

  const DWORD hold_ms = std::strtoul(ReadSmallFile(self + L".hold").c_str(), nullptr, 10);
  if (hold_ms > 0) Sleep(hold_ms);
  WriteIndex(self + L".index");
  const std::string ending = ReadSmallFile(self + L".exit");
  if (ending.rfind("crash", 0) == 0) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;
  }
  ExitProcess(static_cast<UINT>(std::strtoll(ending.c_str(), nullptr, 10)));
}
