// Message boxes and the default beep on Windows. Only Win32 code lives here.
#include "platform/user_interface.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic_flag crashed = ATOMIC_FLAG_INIT;

// One beep, then the process ends with exit code 0 at once: no clean-up runs
// in a process whose state can no longer be trusted. A crash inside the
// beep itself comes back here and ends the process without a second one.
[[noreturn]] void BeepOnceAndEnd() {
  if (!crashed.test_and_set()) MessageBeep(MB_OK);
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);  // not reached; TerminateProcess does not return for itself
}

LONG WINAPI BeepOnUnhandledException(EXCEPTION_POINTERS*) { BeepOnceAndEnd(); }

void BeepOnAbort(int) { BeepOnceAndEnd(); }

}  // namespace

void RealUserInterface::ShowNotice(const std::string& caption, const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), 0);
}

bool RealUserInterface::AskYesNo(const std::string& caption, const std::string& text) {
  return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_YESNO) == IDYES;
}

void RealUserInterface::DefaultBeep() { MessageBeep(MB_OK); }

void InstallCrashHandler() {
  // No system error box for a crash or a missing disk; the filter decides.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // Room on the stack for the filter after a stack overflow.
  ULONG reserve = 64 * 1024;
  SetThreadStackGuarantee(&reserve);
  SetUnhandledExceptionFilter(BeepOnUnhandledException);
  // The run-time library's abort() (std::terminate among others) ends the
  // same way instead of with its own message.
  std::signal(SIGABRT, BeepOnAbort);
}
