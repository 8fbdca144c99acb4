// This process and what it is given on POSIX systems: argv, the current
// folder, the environment, the clock, getentropy, and the signals and
// descriptors main puts right. The program's own file is Linux's to tell
// (own_program_linux.cpp).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/process_context.h"
#include "platform/temporary_file.h"
#include "text/text_ops.h"

namespace platform {
namespace {

void (*crash_action)() = nullptr;

void EndAfterCrash(int) {
  TemporaryFile::RemovePending();
  if (crash_action) crash_action();
  _exit(0);
}

}  // namespace

std::vector<Argument> ProgramArguments(int argc, char** argv) {
  std::vector<Argument> arguments;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '\0') arguments.emplace_back(argv[i]);
  return arguments;
}

#ifndef __linux__
// No system call tells the file that holds the program's code: the program
// does not guess, and so has no folder of its own.
std::optional<std::string> OwnProgramPath() { return std::nullopt; }
#endif

std::optional<std::string> CurrentFolder() {
  std::string buffer(256, '\0');
  while (true) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::char_traits<char>::length(buffer.data()));
      // Linux names an unreachable folder "(unreachable)/...".
      if (!IsFullPath(buffer, kPosixPaths)) return std::nullopt;
      return buffer;
    }
    // A MiB is far beyond any path a system gives.
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> FullPathOf(const std::string& relative) {
  const std::optional<std::string> folder = CurrentFolder();
  if (!folder) return std::nullopt;
  // Byte for byte: links are not resolved and "." or ".." are not folded,
  // so the path still means what it meant here.
  return folder->back() == '/' ? *folder + relative : *folder + "/" + relative;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<ExactPath> EnvironmentPath(const std::string& name) {
  std::optional<std::string> value = EnvironmentVariable(name);
  if (!value) return std::nullopt;
  return ExactPath{std::move(*value)};
}

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

LocalTime LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &parts)) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

bool FillRandom(unsigned char* bytes, std::size_t count) {
  // getentropy gives at most 256 bytes a call.
  for (std::size_t done = 0; done < count;) {
    const std::size_t chunk = std::min<std::size_t>(count - done, 256);
    if (getentropy(bytes + done, chunk) != 0) return false;
    done += chunk;
  }
  return true;
}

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
  // A stack of its own, so that a stack overflow still reaches the handler:
  // 64 KiB is many times what the handler and a beep need.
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
