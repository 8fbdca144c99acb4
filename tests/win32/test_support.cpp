#include "tests/win32/test_support.h"

#include <shellapi.h>

#include "platform/notification_area.h"
#include "text/command_line.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>

#include "tests/text_fixtures.h"

#ifndef VIDBINDER_STAND_IN_TOOL
#error "VIDBINDER_STAND_IN_TOOL must name the built stand-in tool"
#endif

namespace win32_test {
namespace {

std::runtime_error Failure(const std::string& call, const std::string& path) {
  return std::runtime_error(call + "(" + path + ") failed with error " +
                            std::to_string(GetLastError()));
}

}  // namespace

std::string HostPath(const std::string& path) {
  std::string windows = path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  if (!path.empty() && path[0] == '/') windows.insert(0, "Z:");
  return windows;
}

std::string MakeScratchFolder(const std::string& name_prefix) {
  static std::atomic<int> made{0};
  char temp[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  const std::string path = std::string(temp, length) + name_prefix + "-" +
                           std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount()) + "-" + std::to_string(made++) + "\\";
  MakeFolder(path);
  return path;
}

ScratchFolder::ScratchFolder(const std::string& name_prefix)
    : path_(MakeScratchFolder(name_prefix)) {}

ScratchFolder::~ScratchFolder() {
  try {
    RemoveTree(path_);
  } catch (const std::exception&) {
    // A test that left a file open must not end the whole test program.
  }
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
    bytes.append(buffer, got);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Failure("CreateFileA", path);
  DWORD put = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                  put == bytes.size();
  CloseHandle(file);
  if (!ok) throw Failure("WriteFile", path);
}

void MakeFolder(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    throw Failure("CreateDirectoryA", path);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::string& path) {
  std::string plain = path;
  while (plain.size() > 3 && plain.back() == '\\') plain.pop_back();
  const DWORD attributes = GetFileAttributesA(plain.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesA(plain.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!DeleteFileA(plain.c_str())) throw Failure("DeleteFileA", plain);
    return;
  }
  for (const std::string& name : FolderNames(plain)) RemoveTree(plain + "\\" + name);
  if (!RemoveDirectoryA(plain.c_str())) throw Failure("RemoveDirectoryA", plain);
}

std::vector<std::string> StandInRun::Arguments() const {
  std::vector<std::string> words = SplitCommandLineWords<char>(command_line);
  if (!words.empty()) words.erase(words.begin());
  return words;
}

std::string StandInRun::Directory() const {
  if (!current_directory.empty() && current_directory.back() == '\\') return current_directory;
  return current_directory + '\\';
}

void PlaceStandIn(const std::string& path, const std::string& ending) {
  const std::string tool = HostPath(VIDBINDER_STAND_IN_TOOL);
  if (!CopyFileA(tool.c_str(), path.c_str(), FALSE)) throw Failure("CopyFileA", path);
  SetStandInEnding(path, ending);
  SetStandInHold(path, 0);
  DeleteFileA((path + ".writes").c_str());
  DeleteFileA((path + ".acts").c_str());
  DeleteFileA((path + ".reads").c_str());
  DeleteFileA((path + ".index").c_str());
  WriteFileBytes(path + ".lock", "");
  ForgetStandInRuns(path);
}

void SetStandInEnding(const std::string& path, const std::string& ending) {
  WriteFileBytes(path + ".exit", ending);
}

void SetStandInHold(const std::string& path, DWORD hold_ms) {
  WriteFileBytes(path + ".hold", std::to_string(hold_ms));
}

void SetStandInWrites(const std::string& path, const std::string& bytes) {
  WriteFileBytes(path + ".writes", bytes);
}

void SetStandInActs(const std::string& path) { WriteFileBytes(path + ".acts", ""); }

std::vector<std::string> StandInReadings(const std::string& path) {
  return SplitAtNul(ReadFileBytes(path + ".reads").value_or(""));
}

void SetStandInIndex(const std::string& path, const std::string& after, const std::string& suffix,
                     const std::string& bytes) {
  WriteFileBytes(path + ".index", after + '\0' + suffix + '\0' + bytes);
}

std::vector<StandInRun> StandInRuns(const std::string& path) {
  const std::vector<std::string> fields = SplitAtNul(ReadFileBytes(path + ".runs").value_or(""));
  std::vector<StandInRun> runs;
  for (std::size_t i = 0; i + 4 < fields.size(); i += 5)
    runs.push_back({fields[i], fields[i + 1], fields[i + 2],
                    static_cast<UINT>(std::stoul(fields[i + 3])), fields[i + 4] == "overlapped"});
  return runs;
}

void ForgetStandInRuns(const std::string& path) {
  WriteFileBytes(path + ".runs", "");
  DeleteFileA((path + ".reads").c_str());
}

bool WaitForStandInRuns(const std::string& path, std::size_t count, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (StandInRuns(path).size() < count) {
    if (GetTickCount64() > deadline) return false;
    Sleep(20);
  }
  return true;
}

UINT ErrorModeGivenToChildren() {
  static const UINT mode = [] {
    const ScratchFolder folder("vidbinder-error-mode");
    const std::string probe = folder.path() + "probe.exe";
    PlaceStandIn(probe);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = "\"" + probe + "\"";
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
      throw Failure("CreateProcessA", probe);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    const std::vector<StandInRun> runs = StandInRuns(probe);
    if (runs.size() != 1) throw std::runtime_error("the stand-in recorded no run");
    return runs[0].error_mode;
  }();
  return mode;
}

ProcessGroup::ProcessGroup() : job_(CreateJobObjectA(nullptr, nullptr)) {
  if (!job_) throw std::runtime_error("CreateJobObjectA failed");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

ProcessGroup::~ProcessGroup() { CloseHandle(job_); }

DWORD ProcessGroup::ActiveProcesses() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                 sizeof accounting, nullptr))
    return 0;
  return accounting.ActiveProcesses;
}

void ProcessGroup::KillAll() { TerminateJobObject(job_, 1); }

namespace {

// Posts WM_CLOSE to each notice in the notification area that the process
// has up, as a user who clicks it away.
void CloseNoticesOf(DWORD process_id) {
  HWND window = nullptr;
  while ((window = FindWindowExW(HWND_MESSAGE, window, platform::kAreaNoticeWindowClass,
                                 nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process_id) PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

// RunWide, also telling the process's id.
std::optional<DWORD> RunWideTellingId(const std::wstring& command_line, DWORD timeout_ms,
                                      DWORD* process_id) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring line = command_line;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return std::nullopt;
  *process_id = process.dwProcessId;
  std::optional<DWORD> exit_code;
  // Looked at every 20 ms, so that a program does not linger over its
  // notice.
  constexpr DWORD kLookMs = 20;
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  DWORD ended = WAIT_TIMEOUT;
  while ((ended = WaitForSingleObject(process.hProcess, kLookMs)) == WAIT_TIMEOUT &&
         GetTickCount64() < deadline)
    CloseNoticesOf(process.dwProcessId);
  if (ended == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) exit_code = code;
  } else {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return exit_code;
}

}  // namespace

std::optional<DWORD> RunWide(const std::wstring& command_line, DWORD timeout_ms) {
  DWORD process_id = 0;
  return RunWideTellingId(command_line, timeout_ms, &process_id);
}

namespace {

// What programs started under a BeepTrace or a DebugOutputTrace run with:
// only the relay trace (which the prefix limits to MessageBeep) and the
// debug output, each line led by the ids of process and thread.
constexpr char kTraceSetting[] = "-all,+relay,warn+debugstr,+pid";

std::optional<std::string> EnvironmentValue(const char* name) {
  char value[32 * 1024];
  SetLastError(0);
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length >= sizeof value || (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND))
    return std::nullopt;
  return std::string(value, length);
}

// The bytes of the file at path from offset on; empty when there are none.
std::string FileBytesFrom(const std::string& path, ULONGLONG offset) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Failure("CreateFileA", path);
  std::string bytes;
  LARGE_INTEGER start;
  start.QuadPart = static_cast<LONGLONG>(offset);
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    char buffer[64 * 1024];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
      bytes.append(buffer, got);
  }
  CloseHandle(file);
  return bytes;
}

ULONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    throw Failure("GetFileAttributesExA", path);
  return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

bool BeepTrace::UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool BeepTrace::Available() {
  return UnderWine() && EnvironmentValue("WINE_RUN_STDERR").has_value();
}

BeepTrace::BeepTrace() {
  if (!Available()) return;
  path_ = HostPath(*EnvironmentValue("WINE_RUN_STDERR"));
  mark_ = FileSize(path_);
  previous_setting_ = EnvironmentValue("WINEDEBUG");
  SetEnvironmentVariableA("WINEDEBUG", kTraceSetting);
}

BeepTrace::~BeepTrace() {
  if (path_.empty()) return;
  SetEnvironmentVariableA("WINEDEBUG", previous_setting_ ? previous_setting_->c_str() : nullptr);
}

namespace {

// The lines of the trace file at path from mark on that the process wrote,
// each without the ids of process and thread that lead it.
// The lines of process_id, or of every process where it is 0.
std::vector<std::string> TraceLinesOf(const std::string& path, ULONGLONG mark, DWORD process_id) {
  char prefix[16] = "";
  if (process_id != 0)
    std::snprintf(prefix, sizeof prefix, "%04lx:", static_cast<unsigned long>(process_id));
  const std::string trace = FileBytesFrom(path, mark);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < trace.size()) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string_view line(trace.data() + start, end - start);
    // "<process>:<thread>:": the second colon, or the first where the
    // process is known.
    const std::size_t process_end = process_id != 0 ? std::strlen(prefix) : line.find(':') + 1;
    const std::size_t thread_end = process_end == 0 ? line.npos : line.find(':', process_end);
    if (line.rfind(prefix, 0) == 0 && thread_end != line.npos)
      lines.emplace_back(line.substr(thread_end + 1));
    start = end + 1;
  }
  return lines;
}

// The text that Wine's trace writes for bytes in quotes ("a\\b\x95\""), read
// back from its start after the opening quote; false when it is not such a
// text.
bool Unescape(std::string_view escaped, DebugOutputTrace::Line* line) {
  std::size_t i = 0;
  while (i < escaped.size() && escaped[i] != '"') {
    char c = escaped[i++];
    if (c == '\\') {
      if (i == escaped.size()) return false;
      c = escaped[i++];
      if (c == 'n')
        c = '\n';
      else if (c == 'r')
        c = '\r';
      else if (c == 't')
        c = '\t';
      else if (c == 'x') {
        if (i + 2 > escaped.size()) return false;
        c = static_cast<char>(std::stoi(std::string(escaped.substr(i, 2)), nullptr, 16));
        i += 2;
      }
    }
    line->bytes += c;
  }
  if (i == escaped.size()) return false;
  line->whole = escaped.substr(i + 1) != "...";
  return true;
}

// A wide text as Wine's relay trace writes it after L" ("a\\\\b\\0151\""):
// "\\XXXX" for each character outside printable ASCII. false when it is not
// such a text; *whole false where the trace cut it ("..." after it).
bool UnescapeWide(std::string_view escaped, std::wstring* text, bool* whole) {
  std::size_t i = 0;
  while (i < escaped.size() && escaped[i] != '"') {
    wchar_t c = static_cast<unsigned char>(escaped[i++]);
    if (c == L'\\') {
      if (i == escaped.size()) return false;
      const char next = escaped[i];
      if (next == 'n' || next == 'r' || next == 't' || next == '"' || next == '\\') {
        c = next == 'n'   ? L'\n'
            : next == 'r' ? L'\r'
            : next == 't' ? L'\t'
                          : static_cast<wchar_t>(next);
        ++i;
      } else {
        if (i + 4 > escaped.size()) return false;
        c = static_cast<wchar_t>(std::stoi(std::string(escaped.substr(i, 4)), nullptr, 16));
        i += 4;
      }
    }
    *text += c;
  }
  if (i == escaped.size()) return false;
  *whole = escaped.substr(i + 1, 3) != "...";
  return true;
}

std::wstring WideOfAnsi(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

std::string Utf8OfWide(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

// wide in the ANSI code page, "?" for each character it cannot spell
// exactly (never a look-alike, which would read as another name).
std::string AnsiOfWide(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  std::string ansi(wide.size() * 2, '\0');
  ansi.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr)));
  return ansi;
}

// The relay trace's lines in the file at path from mark on ("Call ..." and
// "Ret  ..."), without the ids of process and thread that lead them
// ("0a4c:0a50:"), by the id of the process that wrote them.
std::map<DWORD, std::vector<std::string>> RelayLinesIn(const std::string& path, ULONGLONG mark) {
  std::map<DWORD, std::vector<std::string>> lines;
  const std::string trace = FileBytesFrom(path, mark);
  std::size_t start = 0;
  while (start < trace.size()) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    start = end + 1;
    const std::size_t process_end = line.find(':');
    const std::size_t thread_end = line.find(':', process_end + 1);
    if (process_end == std::string::npos || thread_end == std::string::npos) continue;
    const std::string text = line.substr(thread_end + 1);
    if (text.rfind("Call ", 0) != 0 && text.rfind("Ret ", 0) != 0) continue;
    char* parsed = nullptr;
    const unsigned long process = std::strtoul(line.c_str(), &parsed, 16);
    if (parsed != line.c_str() + process_end) continue;
    lines[static_cast<DWORD>(process)].push_back(text);
  }
  return lines;
}

// One lstrcpynW call as the trace shows it:
//   Call KERNEL32.lstrcpynW(0021f588,00c94690 L"Vidbinder",00000080) ret=...
struct TracedCopy {
  ULONGLONG to = 0;
  std::wstring text;
  std::size_t size = 0;  // in WCHARs, the final null included
  bool whole = true;
};

std::optional<TracedCopy> CopyIn(const std::string& line) {
  if (line.rfind("Call KERNEL32.lstrcpynW(", 0) != 0 &&
      line.rfind("Call KERNELBASE.lstrcpynW(", 0) != 0)
    return std::nullopt;
  TracedCopy copy;
  copy.to = std::strtoull(line.c_str() + line.find('(') + 1, nullptr, 16);
  const std::size_t open = line.find(" L\"");
  const std::size_t end = line.rfind(") ret=");
  const std::size_t comma = end == std::string::npos ? end : line.rfind(',', end);
  if (open == std::string::npos || comma == std::string::npos ||
      !UnescapeWide(std::string_view(line).substr(open + 3), &copy.text, &copy.whole))
    return std::nullopt;
  copy.size = std::strtoul(line.c_str() + comma + 1, nullptr, 16);
  return copy;
}

// The notices of one process's relay lines: at each NIM_ADD, the texts that
// the copies before it left in the structure it was given.
void AddNoticesOf(const std::vector<std::string>& lines, std::vector<TracedNotice>* notices) {
  constexpr char kCall[] = "Call shell32.Shell_NotifyIconW(";
  std::vector<TracedCopy> copies;
  for (const std::string& line : lines) {
    if (std::optional<TracedCopy> copy = CopyIn(line)) {
      copies.push_back(std::move(*copy));
      continue;
    }
    if (line.rfind(kCall, 0) != 0) continue;
    char* parsed = nullptr;
    const unsigned long message = std::strtoul(line.c_str() + std::strlen(kCall), &parsed, 16);
    const ULONGLONG data = std::strtoull(parsed + 1, nullptr, 16);
    if (message == NIM_DELETE && !notices->empty()) notices->back().removed = true;
    if (message == NIM_ADD) {
      // The structure's WCHARs as the copies left them.
      std::wstring image(sizeof(NOTIFYICONDATAW) / sizeof(WCHAR), L'\0');
      TracedNotice notice;
      for (const TracedCopy& copy : copies) {
        if (copy.to < data || copy.to >= data + sizeof(NOTIFYICONDATAW) || copy.size == 0) continue;
        const std::size_t at = static_cast<std::size_t>(copy.to - data) / sizeof(WCHAR);
        const std::size_t length = std::min({copy.text.size(), copy.size - 1, image.size() - at});
        image.replace(at, length, copy.text, 0, length);
        if (at + length < image.size()) image[at + length] = L'\0';
        notice.whole = notice.whole && copy.whole;
      }
      const auto field = [&image](std::size_t offset) {
        return Utf8OfWide(image.c_str() + offset / sizeof(WCHAR));
      };
      notice.title = field(offsetof(NOTIFYICONDATAW, szInfoTitle));
      notice.body = field(offsetof(NOTIFYICONDATAW, szInfo));
      notices->push_back(std::move(notice));
    }
    copies.clear();
  }
}

}  // namespace

std::vector<TracedNotice> BeepTrace::NoticesOf(DWORD process_id) const {
  std::vector<TracedNotice> notices;
  if (path_.empty()) return notices;
  for (const auto& [process, lines] : RelayLinesIn(path_, mark_))
    if (process_id == 0 || process == process_id) AddNoticesOf(lines, &notices);
  return notices;
}

int BeepTrace::BeepsOf(DWORD process_id) const {
  if (path_.empty()) return 0;
  // "0a4c:0a50:Call user32.MessageBeep(00000000) ret=..." per call.
  int beeps = 0;
  for (const std::string& line : TraceLinesOf(path_, mark_, process_id))
    if (line.rfind("Call user32.MessageBeep(", 0) == 0) ++beeps;
  return beeps;
}

DebugOutputTrace::DebugOutputTrace() {
  if (!Available()) return;
  path_ = HostPath(*EnvironmentValue("WINE_RUN_STDERR"));
  mark_ = FileSize(path_);
  previous_setting_ = EnvironmentValue("WINEDEBUG");
  SetEnvironmentVariableA("WINEDEBUG", kTraceSetting);
}

DebugOutputTrace::~DebugOutputTrace() {
  if (path_.empty()) return;
  SetEnvironmentVariableA("WINEDEBUG", previous_setting_ ? previous_setting_->c_str() : nullptr);
}

std::vector<DebugOutputTrace::Line> DebugOutputTrace::LinesOf(DWORD process_id) const {
  std::vector<Line> lines;
  if (path_.empty()) return lines;
  // "0a4c:0a50:warn:debugstr:OutputDebugStringA \"a b\\x95\"" per ANSI line,
  // "0a4c:0a50:Call KERNEL32.OutputDebugStringW(140004018 L\"F\\0151\") ret=..."
  // per wide one.
  constexpr std::string_view kAnsiLead = "warn:debugstr:OutputDebugStringA \"";
  for (const std::string& traced : TraceLinesOf(path_, mark_, process_id)) {
    Line line;
    if (traced.rfind(kAnsiLead, 0) == 0) {
      if (!Unescape(std::string_view(traced).substr(kAnsiLead.size()), &line)) continue;
      line.utf8 = Utf8OfWide(WideOfAnsi(line.bytes));
      lines.push_back(std::move(line));
      continue;
    }
    const bool wide_call = traced.rfind("Call KERNEL32.OutputDebugStringW(", 0) == 0 ||
                           traced.rfind("Call KERNELBASE.OutputDebugStringW(", 0) == 0;
    const std::size_t open = traced.find(" L\"");
    if (!wide_call || open == std::string::npos) continue;
    std::wstring wide;
    if (!UnescapeWide(std::string_view(traced).substr(open + 3), &wide, &line.whole)) continue;
    line.utf8 = Utf8OfWide(wide);
    line.bytes = AnsiOfWide(wide);
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

constexpr char kWineDebugKey[] = "Software\\Wine\\Debug";
constexpr char kRelayFilter[] = "RelayInclude";

std::optional<std::string> RelayFilter() {
  char value[4096];
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kWineDebugKey, kRelayFilter, RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::string(value);
}

void SetRelayFilter(const std::optional<std::string>& filter) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kWineDebugKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  if (filter)
    RegSetValueExA(key, kRelayFilter, 0, REG_SZ, reinterpret_cast<const BYTE*>(filter->c_str()),
                   static_cast<DWORD>(filter->size() + 1));
  else
    RegDeleteValueA(key, kRelayFilter);
  RegCloseKey(key);
}

}  // namespace

RelayTrace::RelayTrace(const std::vector<std::string>& functions) {
  if (!Available()) return;
  path_ = HostPath(*EnvironmentValue("WINE_RUN_STDERR"));
  mark_ = FileSize(path_);
  previous_setting_ = EnvironmentValue("WINEDEBUG");
  SetEnvironmentVariableA("WINEDEBUG", kTraceSetting);
  // Wine reads the filter as each program starts; other programs that start
  // meanwhile only trace more than they need.
  previous_filter_ = RelayFilter();
  std::string filter = previous_filter_.value_or("");
  for (const std::string& function : functions) filter += (filter.empty() ? "" : ";") + function;
  SetRelayFilter(filter);
}

RelayTrace::~RelayTrace() {
  if (path_.empty()) return;
  SetRelayFilter(previous_filter_);
  SetEnvironmentVariableA("WINEDEBUG", previous_setting_ ? previous_setting_->c_str() : nullptr);
}

std::map<DWORD, std::vector<std::string>> RelayTrace::LinesByProcess() const {
  if (path_.empty()) return {};
  return RelayLinesIn(path_, mark_);
}

namespace {

bool Shows(HWND box, int id) {
  const HWND control = GetDlgItem(box, id);
  return control && IsWindowVisible(control);
}

BOOL CALLBACK NoteIcon(HWND control, LPARAM view) {
  const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(control) &&
      SendMessageA(control, STM_GETICON, 0, 0) != 0)
    reinterpret_cast<MessageBoxView*>(view)->icon = true;
  return TRUE;
}

struct BoxSearch {
  DWORD process_id;
  std::vector<HWND> boxes;
};

BOOL CALLBACK NoteBox(HWND window, LPARAM search_pointer) {
  BoxSearch& search = *reinterpret_cast<BoxSearch*>(search_pointer);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char class_name[16];
  if (owner == search.process_id && IsWindowVisible(window) &&
      GetClassNameA(window, class_name, sizeof class_name) && std::string(class_name) == "#32770")
    search.boxes.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> MessageBoxesOf(DWORD process_id) {
  BoxSearch search{process_id, {}};
  EnumWindows(NoteBox, reinterpret_cast<LPARAM>(&search));
  return search.boxes;
}

MessageBoxView ViewOf(HWND box) {
  MessageBoxView view;
  char text[4096];
  view.caption.assign(text, static_cast<std::size_t>(GetWindowTextA(box, text, sizeof text)));
  view.text.assign(text, static_cast<std::size_t>(GetDlgItemTextA(box, 0xFFFF, text, sizeof text)));
  view.ok = Shows(box, IDOK);
  view.cancel = Shows(box, IDCANCEL);
  view.yes = Shows(box, IDYES);
  view.no = Shows(box, IDNO);
  EnumChildWindows(box, NoteIcon, reinterpret_cast<LPARAM>(&view));
  return view;
}

void PressButton(HWND box, int button) {
  PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
}

namespace {

std::map<std::string, ChildRole>& ChildRoles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

}  // namespace

std::wstring OwnCommandLine() {
  std::wstring self(32 * 1024, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return L"\"" + self + L"\"";
}

bool AddChildRole(const std::string& name, ChildRole role) {
  return ChildRoles().emplace(name, role).second;
}

std::optional<int> PlayChildRole(const std::string& setting) {
  const std::size_t colon = setting.find(':');
  const auto role = ChildRoles().find(setting.substr(0, colon));
  if (role == ChildRoles().end()) return std::nullopt;
  return role->second(colon == std::string::npos ? std::string() : setting.substr(colon + 1));
}

std::optional<DWORD> RunWideAsChild(const std::string& role, const std::wstring& command_line,
                                    DWORD timeout_ms, DWORD* process_id) {
  DWORD id = 0;
  SetEnvironmentVariableA(kChildRoleVariable, role.c_str());
  const std::optional<DWORD> exit_code = RunWideTellingId(command_line, timeout_ms, &id);
  SetEnvironmentVariableA(kChildRoleVariable, nullptr);
  if (process_id) *process_id = id;
  return exit_code;
}

ChildRun RunWideAsChildCountingBeeps(const std::string& role, const std::wstring& command_line,
                                     DWORD timeout_ms) {
  ChildRun run;
  const BeepTrace trace;
  SetEnvironmentVariableA(kChildRoleVariable, role.c_str());
  DWORD process_id = 0;
  run.exit_code = RunWideTellingId(command_line, timeout_ms, &process_id);
  SetEnvironmentVariableA(kChildRoleVariable, nullptr);
  if (process_id != 0) run.beeps = trace.BeepsOf(process_id);
  return run;
}

DebugOutputViewer::DebugOutputViewer() {
  InitializeCriticalSection(&lock_);
  constexpr DWORD kBufferSize = 4096;
  mutex_ = CreateMutexW(nullptr, FALSE, L"DBWinMutex");
  buffer_ready_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
  const bool first = buffer_ready_ && GetLastError() != ERROR_ALREADY_EXISTS;
  data_ready_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBufferSize,
                                L"DBWIN_BUFFER");
  if (!first || !mutex_ || !data_ready_ || !mapping_) return;
  view_ = static_cast<const char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, kBufferSize));
  if (!view_) return;
  thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
  if (!thread_) {
    UnmapViewOfFile(view_);
    view_ = nullptr;
  }
}

DWORD WINAPI DebugOutputViewer::Serve(void* argument) {
  auto* viewer = static_cast<DebugOutputViewer*>(argument);
  while (!viewer->stop_) {
    SetEvent(viewer->buffer_ready_);
    if (WaitForSingleObject(viewer->data_ready_, 50) != WAIT_OBJECT_0) continue;
    DWORD process_id = 0;
    std::memcpy(&process_id, viewer->view_, sizeof process_id);
    const char* text = viewer->view_ + sizeof process_id;
    std::string line(text, strnlen(text, 4096 - sizeof process_id));
    EnterCriticalSection(&viewer->lock_);
    viewer->lines_.emplace_back(process_id, std::move(line));
    LeaveCriticalSection(&viewer->lock_);
  }
  return 0;
}

DebugOutputViewer::~DebugOutputViewer() {
  if (thread_) {
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (view_) UnmapViewOfFile(view_);
  for (const HANDLE handle : {mapping_, data_ready_, buffer_ready_, mutex_})
    if (handle) CloseHandle(handle);
  DeleteCriticalSection(&lock_);
}

std::vector<std::string> DebugOutputViewer::Lines() const {
  std::vector<std::string> lines;
  EnterCriticalSection(&lock_);
  for (const auto& [process, line] : lines_) lines.push_back(line);
  LeaveCriticalSection(&lock_);
  return lines;
}

}  // namespace win32_test
