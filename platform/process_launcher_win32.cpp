// Starting programs on Windows. Only Win32 code lives here.
#include "platform/process_launcher.h"

// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdint>

#include "platform/win32_util.h"

namespace {

// A started process's handles. Reads its exit code into *exit_code and then
// closes the process and the thread handle on every way out of the wait.
class ChildProcess {
 public:
  ChildProcess(const PROCESS_INFORMATION& process, DWORD* exit_code)
      : process_(process), exit_code_(exit_code) {}
  ~ChildProcess() {
    // Not checked: when it fails, the preset exit code stands.
    GetExitCodeProcess(process_.hProcess, exit_code_);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Wait() { WaitForSingleObject(process_.hProcess, INFINITE); }

 private:
  PROCESS_INFORMATION process_;
  DWORD* exit_code_;
};

// The start-up record for a process that RunAndWait starts: all zeroes but
// its size, so that the process shows its window in its own default way.
STARTUPINFOA PlainStartupInfo() {
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);  // the padding too: every byte but the size is 0
  startup.cb = sizeof startup;
  return startup;
}

}  // namespace

std::int32_t RealProcessLauncher::RunAndWait(const std::string& program,
                                             const std::string& parameters) {
  STARTUPINFOA startup = PlainStartupInfo();
  PROCESS_INFORMATION process{};
  // The program's full path in quotes, one blank, the parameters: the
  // command line the tools have always been given. CreateProcessA may write
  // into it, so it is a string of our own.
  std::string line = "\"" + program + "\" " + parameters;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                      nullptr, &startup, &process))
    return -1;
  DWORD exit_code = 1;
  {
    ChildProcess child(process, &exit_code);
    child.Wait();
  }
  // Exit codes are signed: a crashed child's status has its top bit set.
  return static_cast<std::int32_t>(exit_code);
}

bool RealProcessLauncher::OpenMinimised(const std::string& program, const std::string& parameters,
                                        const std::string& directory) {
  // The wide shell call, so that the parameters keep every character the
  // ANSI code page holds; empty texts stay empty texts, never null.
  const std::wstring wide_program = WideFromAnsi(program);
  const std::wstring wide_parameters = WideFromAnsi(parameters);
  const std::wstring wide_directory = WideFromAnsi(directory);
  // The shell may hand the start to a COM object or to DDE (a .cmd, a link,
  // a document type): it needs COM on this thread, and it must finish the
  // start before this call returns, as the program ends right after it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW request;
  ZeroMemory(&request, sizeof request);
  request.cbSize = sizeof request;
  // Silent: a start the shell refuses shows no error box.
  request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  request.hwnd = nullptr;
  request.lpVerb = nullptr;  // the file's default action
  request.lpFile = wide_program.c_str();
  request.lpParameters = wide_parameters.c_str();
  request.lpDirectory = wide_directory.c_str();
  request.nShow = SW_SHOWMINIMIZED;
  const bool accepted = ShellExecuteExW(&request) &&
                        // Values up to 32 are error codes.
                        reinterpret_cast<std::uintptr_t>(request.hInstApp) > 32;
  if (SUCCEEDED(com)) CoUninitialize();
  return accepted;
}
