// What the program does to its own process first on Windows: only the
// crash handler.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/process_setup.h"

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

void PrepareProcess() {}

void EndQuietlyOnCrash(void (*on_crash)()) {
  crash_action.store(on_crash);
  // No system error box for a crash or a missing disk on this, the only,
  // thread; the filter decides. The process's own error mode stays as it
  // came: the programs it starts inherit it, and theirs is not ours to
  // switch off.
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX, nullptr);
  // Room on the stack for the filter after a stack overflow.
  ULONG reserve = 64 * 1024;
  SetThreadStackGuarantee(&reserve);
  SetUnhandledExceptionFilter(EndOnUnhandledException);
  // The run-time library's abort() (std::terminate among others) ends the
  // same way instead of with its own message.
  std::signal(SIGABRT, EndOnAbort);
}

}  // namespace platform
