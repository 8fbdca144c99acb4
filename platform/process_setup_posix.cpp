// What a POSIX program does to its own process first thing in main.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process_setup.h"
#include "platform/temporary_file.h"

namespace platform {
namespace {

void (*crash_action)() = nullptr;

void EndAfterCrash(int) {
  TemporaryFile::RemovePending();
  if (crash_action) crash_action();
  _exit(0);
}

}  // namespace

void PrepareProcess() {
  // In order: open() takes the lowest free number.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

void EndQuietlyOnCrash(void (*on_crash)()) {
  crash_action = on_crash;
  // A stack of its own, so that a stack overflow still reaches the handler.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = EndAfterCrash;
  // SA_RESETHAND: a crash inside the handler ends the program the
  // system's way instead of coming back here.
  action.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    sigaction(signal_number, &action, nullptr);
}

}  // namespace platform
