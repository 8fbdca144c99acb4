// This process and what it is given on Windows: the arguments, its own
// file, the current folder and the environment spelled in the ANSI code
// page; the clock, RtlGenRandom, and the crash handler.
#include <windows.h>
// After windows.h:
#include <ntsecapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "platform/code_page_win32.h"
#include "platform/process_context.h"
#include "text/command_line.h"

namespace platform {
namespace {

std::atomic<void (*)()> crash_action{nullptr};
std::atomic_flag crashed = ATOMIC_FLAG_INIT;

// The crash action once, then the process ends with exit code 0 at once:
// no clean-up runs in a process whose state can no longer be trusted. The
// system closes its handles, and a temporary file, still marked
// delete-on-close, goes with them. A crash inside the action comes back
// here and ends the process without a second one.
[[noreturn]] void ActOnceAndEnd() {
  if (!crashed.test_and_set()) {
    if (void (*const action)() = crash_action.load()) action();
  }
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);  // not reached; TerminateProcess does not return for itself
}

LONG WINAPI EndOnUnhandledException(EXCEPTION_POINTERS*) { ActOnceAndEnd(); }

void EndOnAbort(int) { ActOnceAndEnd(); }

}  // namespace

std::vector<Argument> ProgramArguments(int, char**) {
  // Only the UTF-16 line holds every name as the user gave it. The ANSI
  // line is no help even where it decodes: a character it cannot hold may
  // become a quote or a blank and split it differently (U+FF02, a
  // full-width quote, is a plain quote there under code page 1252).
  std::vector<Argument> arguments;
  for (const std::wstring& wide : ProgramArgumentsOf<wchar_t>(GetCommandLineW())) {
    if (std::optional<std::string> exact = win32::ExactAnsiOf(wide)) {
      arguments.push_back(Argument::Spelled(std::move(*exact), win32::Utf8FromWide(wide)));
    } else if (std::optional<std::string> spelled = win32::AnsiPathOf(wide)) {
      arguments.push_back(Argument::Spelled(std::move(*spelled), win32::Utf8FromWide(wide)));
    } else {
      arguments.push_back(Argument::Unspelled(win32::BestAnsiOf(wide), win32::Utf8FromWide(wide)));
    }
  }
  return arguments;
}

std::optional<std::string> OwnProgramPath() {
  // The ANSI module file name where it decodes to the UTF-16 one, else the
  // UTF-16 one spelled by short names: never a look-alike.
  const std::optional<std::wstring> wide = win32::OwnModuleFileNameWide();
  if (!wide) return std::nullopt;
  std::optional<std::string> ansi = win32::OwnModuleFileName();
  if (ansi && win32::WideFromAnsi(*ansi) == *wide) return ansi;
  return win32::AnsiPathOf(*wide);
}

std::optional<std::string> CurrentFolder() {
  std::wstring folder;
  DWORD size = MAX_PATH + 1;
  while (true) {
    folder.assign(size, L'\0');
    const DWORD got = GetCurrentDirectoryW(size, folder.data());
    if (got == 0) return std::nullopt;
    if (got < size) {
      folder.resize(got);
      return win32::AnsiPathOf(folder);
    }
    size = got;  // the size needed, with the final null
  }
}

std::optional<std::string> FullPathOf(const std::string& relative) {
  const std::optional<std::wstring> full = win32::FullPathOf(win32::WideFromAnsi(relative));
  if (!full) return std::nullopt;
  return win32::AnsiPathOf(*full);
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  // Through the UTF-16 value, spelled as GetEnvironmentVariableA would: its
  // own conversion is unreliable under Wine (see WideEnvironmentVariable).
  const std::optional<std::wstring> value =
      win32::WideEnvironmentVariable(win32::WideFromAnsi(name).c_str());
  if (!value) return std::nullopt;
  return win32::BestAnsiOf(*value);
}

std::optional<ExactPath> EnvironmentPath(const std::string& name) {
  const std::optional<std::wstring> value =
      win32::WideEnvironmentVariable(win32::WideFromAnsi(name).c_str());
  if (!value) return std::nullopt;
  return ExactPath{win32::Utf8FromWide(*value)};
}

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  // The process's environment block, which CreateProcess hands on.
  SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

LocalTime LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// RtlGenRandom (SystemFunction036) of advapi32, the system's generator. Not
// BCryptGenRandom: bcrypt.dll is no KnownDLL, so the loader would look for
// it beside the program first, where anyone who can leave a file could
// plant one that runs before main.
bool FillRandom(unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(count, ULONG_MAX));
    if (!RtlGenRandom(bytes, chunk)) return false;
    bytes += chunk;
    count -= chunk;
  }
  return true;
}

void PrepareProcess() {}

void EndQuietlyOnCrash(void (*on_crash)()) {
  crash_action.store(on_crash);
  // No system error box for a crash or a missing disk on this, the only,
  // thread; the filter decides. The process's own error mode stays as it
  // came: the programs it starts inherit it, and theirs is not ours to
  // switch off.
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX, nullptr);
  // Room on the stack for the filter after a stack overflow: 64 KiB is many
  // times what it and a beep need.
  ULONG reserve = 64 * 1024;
  SetThreadStackGuarantee(&reserve);
  SetUnhandledExceptionFilter(EndOnUnhandledException);
  // The run-time library's abort() (std::terminate among others) ends the
  // same way instead of with its own message.
  std::signal(SIGABRT, EndOnAbort);
}

}  // namespace platform
