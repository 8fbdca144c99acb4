// Running and starting tools on Windows, and where Windows looks for them.
// One loop waits for a tool: StartedTool::Finish.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/code_page_win32.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "text/text_ops.h"

namespace platform {
namespace {

using win32::WideFromAnsi;

// The start-up record for a started process: all zeroes but its size, so
// that the process shows its window in its own default way.
STARTUPINFOA PlainStartupInfo() {
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);  // the padding too: every byte but the size is 0
  startup.cb = sizeof startup;
  return startup;
}

// A pipe whose writing end a started process inherits; false where it
// cannot be made.
bool InheritedPipe(HANDLE* read, HANDLE* write) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  if (!CreatePipe(read, write, &inherited, 0)) return false;
  SetHandleInformation(*read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// path without the dots and blanks that end it, which Windows drops from a
// name ("run.cmd. " opens run.cmd).
std::string WithoutTrailingDotsAndBlanks(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == '.' || path[end - 1] == ' ')) --end;
  return path.substr(0, end);
}

// The extension of the file Windows opens for path, in small letters,
// without its dot; "" where it has none of three bytes. No second byte of a
// double-byte character is a dot, so a dot and three ASCII letters after it
// are characters of their own.
std::string ThreeLetterExtensionOf(const std::string& path) {
  const std::string name = WithoutTrailingDotsAndBlanks(path);
  if (name.size() < 4 || name[name.size() - 4] != '.') return std::string();
  return AsciiLower(name.substr(name.size() - 3));
}

bool IsCommandScript(const std::string& path) {
  const std::string extension = ThreeLetterExtensionOf(path);
  return extension == "bat" || extension == "cmd";
}

// The system's command interpreter, never one found by ComSpec or the
// search path; "" where the system folder cannot be named.
std::string CommandInterpreterPath() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(folder, length) + "\\cmd.exe";
}

// The default value of the registry key, expanded where it is of type
// REG_EXPAND_SZ; "" where there is none.
std::wstring DefaultValueOf(HKEY root, const std::wstring& key) {
  constexpr DWORD kStrings = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(root, key.c_str(), nullptr, kStrings, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::wstring();
  std::wstring value;
  LSTATUS status = ERROR_MORE_DATA;
  while (status == ERROR_MORE_DATA) {
    value.assign(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = RegGetValueW(root, key.c_str(), nullptr, kStrings, &type, value.data(), &size);
  }
  if (status != ERROR_SUCCESS) return std::wstring();
  value.resize(wcsnlen(value.c_str(), value.size()));
  if (type != REG_EXPAND_SZ) return value;
  const DWORD expanded_size = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
  if (expanded_size == 0) return std::wstring();
  std::wstring expanded(expanded_size, L'\0');
  const DWORD got = ExpandEnvironmentStringsW(value.c_str(), expanded.data(), expanded_size);
  if (got == 0 || got > expanded_size) return std::wstring();
  expanded.resize(wcsnlen(expanded.c_str(), expanded.size()));
  return expanded;
}

}  // namespace

namespace {

// Anonymous pipes cannot be waited on: while one is open, the tool's end
// is waited for in slices this short, and the pipes read between them.
constexpr DWORD kSliceMs = 20;
// What is read from the pipes of a tool that has ended: all that a pipe
// holds, but never for ever from a tool it left writing.
constexpr std::size_t kLastBytesRead = std::size_t{1} << 20;

// A pipe from one of the tool's streams.
struct Pipe {
  HANDLE read = nullptr;  // nullptr: none, or closed
  Stream stream = Stream::kOutput;
  StreamUse use = StreamUse::kOwn;
  bool passing_on = true;
  std::string kept;
};

// Writes all of bytes to this program's stream of that kind, where it is a
// file or a console: no write to a pipe has a bound, and one nobody reads
// would hold the program. False where it took nothing.
bool PassedOn(Stream stream, std::string_view bytes) {
  const HANDLE own = GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(own);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) return false;
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(own, bytes.data(),
                   static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 65536)), &put, nullptr) ||
        put == 0)
      return false;
    bytes.remove_prefix(put);
  }
  return true;
}

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

struct StartedTool::State {
  ~State() {
    if (process && followed && !end) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, INFINITE);
    }
    for (Pipe& pipe : pipes)
      if (pipe.read) CloseHandle(pipe.read);
    if (process) CloseHandle(process);
  }

  bool AnyPipeOpen() const { return pipes[0].read || pipes[1].read; }

  // Takes what the pipe holds now, at most limit bytes; closes it at its
  // end. The bytes taken.
  std::size_t TakeFrom(Pipe& pipe, std::size_t limit) {
    std::size_t taken = 0;
    DWORD available = 0;
    while (taken < limit) {
      if (!PeekNamedPipe(pipe.read, nullptr, 0, nullptr, &available, nullptr)) {
        CloseHandle(pipe.read);  // its writers are gone, and all it held read
        pipe.read = nullptr;
        break;
      }
      if (available == 0) break;
      char buffer[16384];
      DWORD got = 0;
      if (!ReadFile(pipe.read, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) ||
          got == 0)
        break;
      taken += got;
      const std::string_view piece(buffer, got);
      if (pipe.use == StreamUse::kKeep) {
        pipe.kept.append(piece.substr(0, kKeptBytes - std::min(kKeptBytes, pipe.kept.size())));
        continue;
      }
      if (pipe.passing_on) pipe.passing_on = PassedOn(pipe.stream, piece);
      if (hearing) {
        try {
          hearing->Heard(pipe.stream, piece);
        } catch (...) {
          hearing = nullptr;  // the tool is waited for all the same
        }
      }
    }
    return taken;
  }

  // How the tool ended, once its process has: what its pipes still hold is
  // taken first.
  void Ended(ToolEnd::How how) {
    for (Pipe& pipe : pipes) {
      if (pipe.read) TakeFrom(pipe, kLastBytesRead);
      if (pipe.read) CloseHandle(pipe.read);
      pipe.read = nullptr;
    }
    DWORD exit_code = 1;
    // Not checked: where it fails, the preset exit code stands.
    GetExitCodeProcess(process, &exit_code);
    ToolEnd ended;
    ended.how = how;
    // Exit codes are signed: a crashed tool's status has its top bit set.
    ended.code = static_cast<std::int32_t>(exit_code);
    ended.output = std::move(pipes[0].kept);
    ended.errors = std::move(pipes[1].kept);
    ended.unheard = unheard;
    end = std::move(ended);
  }

  std::string path;
  HANDLE process = nullptr;
  bool followed = true;  // Lifetime::kWithThisProgram
  Pipe pipes[2];         // its output, its errors
  Hearing* hearing = nullptr;
  std::optional<Failure> unheard;
  std::optional<Result<ToolEnd>> end;
};

StartedTool::StartedTool(std::unique_ptr<State> state) : state_(std::move(state)) {}
StartedTool::StartedTool(StartedTool&&) noexcept = default;
StartedTool& StartedTool::operator=(StartedTool&&) noexcept = default;
StartedTool::~StartedTool() = default;

bool StartedTool::Running() {
  if (!state_ || !state_->followed || state_->end) return false;
  for (Pipe& pipe : state_->pipes)
    if (pipe.read) state_->TakeFrom(pipe, kLastBytesRead);
  if (WaitForSingleObject(state_->process, 0) == WAIT_TIMEOUT) return true;
  state_->Ended(ToolEnd::How::kExited);
  return false;
}

Result<ToolEnd> StartedTool::Finish(std::optional<std::chrono::milliseconds> limit) {
  if (!state_ || !state_->followed) return ToolEnd{};
  State& tool = *state_;
  const ULONGLONG begun = GetTickCount64();
  constexpr ULONGLONG kNever = ~0ULL;
  const ULONGLONG deadline =
      limit ? begun + static_cast<ULONGLONG>(std::max<std::int64_t>(limit->count(), 0)) : kNever;
  ULONGLONG next_meanwhile = begun + kMeanwhileInterval.count();
  while (!tool.end) {
    const bool piped = tool.AnyPipeOpen();
    const ULONGLONG now = GetTickCount64();
    DWORD wait = INFINITE;
    if (deadline != kNever)
      wait =
          static_cast<DWORD>(std::min<ULONGLONG>(deadline - std::min(now, deadline), INFINITE - 1));
    if (piped) wait = std::min(wait, kSliceMs);
    if (WaitForSingleObject(tool.process, wait) != WAIT_TIMEOUT) {
      tool.Ended(ToolEnd::How::kExited);
      break;
    }
    for (Pipe& pipe : tool.pipes)
      if (pipe.read) tool.TakeFrom(pipe, kLastBytesRead);
    if (tool.hearing && piped && GetTickCount64() >= next_meanwhile) {
      try {
        tool.hearing->Meanwhile();
      } catch (...) {
        tool.hearing = nullptr;
      }
      next_meanwhile = GetTickCount64() + kMeanwhileInterval.count();
    }
    if (GetTickCount64() >= deadline) {
      TerminateProcess(tool.process, 1);
      WaitForSingleObject(tool.process, INFINITE);
      tool.Ended(ToolEnd::How::kEndedAtLimit);
    }
  }
  return *tool.end;
}

namespace {

// The tool started through the shell, as the file's default action, not
// followed: Lifetime::kOutlivesThisProgram.
Result<StartedTool> StartThroughTheShell(const RunRequest& request) {
  // The wide shell call, so that the parameters keep every character the
  // ANSI code page holds; empty texts stay empty texts, never null.
  const std::wstring wide_path = WideFromAnsi(request.path);
  const std::wstring wide_parameters = WideFromAnsi(request.command.parameter_text);
  const std::wstring wide_folder = WideFromAnsi(request.folder);
  // The shell may hand the start to a COM object or to DDE (a .cmd, a link,
  // a document type): it needs COM on this thread, and it must finish the
  // start before this call returns, as the program may end right after it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW shell;
  ZeroMemory(&shell, sizeof shell);
  shell.cbSize = sizeof shell;
  // Silent: a start the shell refuses shows no error box.
  shell.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  shell.hwnd = nullptr;
  shell.lpVerb = nullptr;  // the file's default action
  shell.lpFile = wide_path.c_str();
  shell.lpParameters = wide_parameters.c_str();
  shell.lpDirectory = wide_folder.c_str();
  shell.nShow = request.show == Show::kMinimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
  // The call's own result: hInstApp is documented only together with
  // SEE_MASK_NOCLOSEPROCESS.
  const bool started = ShellExecuteExW(&shell) != 0;
  const SystemError why = started ? SystemError{} : LastSystemError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started) return Failure{"start", request.path, why};
  auto tool = std::make_unique<StartedTool::State>();
  tool->path = request.path;
  tool->followed = false;
  return StartedTool(std::move(tool));
}

}  // namespace

Result<StartedTool> Start(const RunRequest& request) {
  if (HoldsNul(request.path) || HoldsNul(request.command.parameter_text))
    return Failure{"start", request.path, {ERROR_INVALID_PARAMETER, {}}};
  if (request.lifetime == Lifetime::kOutlivesThisProgram) return StartThroughTheShell(request);
  auto tool = std::make_unique<StartedTool::State>();
  tool->path = request.path;
  tool->hearing = request.hearing;
  // The tool's full path in quotes, one blank, its parameters: the command
  // line the tools have always been given.
  std::string line = "\"" + request.path + "\" " + request.command.parameter_text;
  std::string application;
  if (IsCommandScript(request.path)) {
    // A batch file runs in cmd.exe started with /c and the line, as
    // CreateProcess's documentation asks (how CreateProcess does it when
    // handed the script itself is not documented; Wine adds /s). Without
    // /s, cmd.exe keeps the quotes of a line that holds two alone with a
    // blank and none of "&()@^|<>" between them, and takes off the outer
    // pair of any other ("cmd /?"); with /s it always takes off the outer
    // pair and reads the line as given.
    application = CommandInterpreterPath();
    if (application.empty()) return Failure{"start", request.path, {ERROR_PATH_NOT_FOUND, {}}};
    line = "\"" + application + "\" /s /c \"" + line + "\"";
  }
  STARTUPINFOA startup = PlainStartupInfo();
  HANDLE writing[2] = {nullptr, nullptr};
  const StreamUse uses[2] = {request.output, request.errors};
  const auto close_writing = [&writing] {
    for (HANDLE& end : writing)
      if (end) CloseHandle(end);
  };
  for (int at = 0; at < 2; ++at) {
    Pipe& pipe = tool->pipes[at];
    pipe.stream = at == 0 ? Stream::kOutput : Stream::kErrors;
    pipe.use = uses[at];
    if (pipe.use == StreamUse::kOwn) continue;
    if (!InheritedPipe(&pipe.read, &writing[at])) {
      Failure failure{"make a pipe for", request.path, LastSystemError()};
      pipe.read = nullptr;
      if (request.no_pipe == NoPipe::kFail) {
        close_writing();
        return failure;
      }
      tool->unheard = std::move(failure);
      pipe.use = StreamUse::kOwn;
    }
  }
  // Handles are inherited only where a stream is caught; else the start
  // is all zeroes but its size, as the tool has always been started.
  const bool piped = writing[0] || writing[1];
  if (piped) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writing[0] ? writing[0] : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = writing[1] ? writing[1] : GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into the line, so it is a string of our own.
  const bool started =
      CreateProcessA(application.empty() ? nullptr : application.c_str(), line.data(), nullptr,
                     nullptr, piped ? TRUE : FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                     request.folder.empty() ? nullptr : request.folder.c_str(), &startup,
                     &process) != 0;
  const SystemError why = started ? SystemError{} : LastSystemError();
  close_writing();
  if (!started) return Failure{"start", request.path, why};
  CloseHandle(process.hThread);
  tool->process = process.hProcess;
  return StartedTool(std::move(tool));
}

Result<ToolEnd> Run(const RunRequest& request) {
  Result<StartedTool> started = Start(request);
  if (!started) return started.failure();
  return started->Finish(request.limit);
}

bool ToolsKeepTheirOwnConsole() { return true; }

bool MayReachACommandInterpreter(const std::string& path) {
  const std::string extension = ThreeLetterExtensionOf(path);
  return extension != "exe" && extension != "com";
}

bool RunGoesThroughACommandInterpreter(const std::string& path) {
  return IsCommandScript(path) || ThreeLetterExtensionOf(path) == "lnk";
}

bool IsStartableFile(const std::string& path) { return IsExistingFile(path); }

std::vector<std::string> SearchPathFolders() {
  // The wide variable, so that a folder the code page cannot spell keeps
  // its short name instead of turning into a look-alike (some other
  // folder); one that has no spelling is left out.
  const std::wstring path = win32::WideEnvironmentVariable(L"PATH").value_or(std::wstring());
  std::vector<std::string> folders;
  if (path.empty()) return folders;
  // Quotes only group: a ';' inside them belongs to the folder, and they
  // are no part of it.
  std::wstring folder;
  bool quoted = false;
  auto take = [&] {
    if (std::optional<std::string> spelled = win32::AnsiPathOf(folder))
      folders.push_back(std::move(*spelled));
    folder.clear();
  };
  for (const wchar_t c : path) {
    if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      take();
    } else {
      folder += c;
    }
  }
  take();
  return folders;
}

std::optional<std::string> RegisteredTool(const std::string& name) {
  // A bare file name: a backslash would name a key below another's.
  if (name.empty() || name.find('\\') != std::string::npos) return std::nullopt;
  const std::wstring key =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + WideFromAnsi(name);
  // The user's own registration comes first, as the shell has it.
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::wstring value = DefaultValueOf(root, key);
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
      value = value.substr(1, value.size() - 2);
    if (value.empty()) continue;
    // One the code page cannot spell, even by short names, is none.
    return win32::AnsiPathOf(value);
  }
  return std::nullopt;
}

}  // namespace platform
