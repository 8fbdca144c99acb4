// Helpers of the POSIX platform layer. Only generic POSIX code lives here.
#include "platform/posix_util.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// How the child prepares itself before it becomes the program.
struct ChildSetup {
  const char* directory = nullptr;  // working directory; nullptr keeps the caller's
  bool detached = false;            // own session, standard input from /dev/null
};

[[noreturn]] void ReportErrnoAndExit(int report_fd) {
  const int error = errno == 0 ? EINVAL : errno;
  ssize_t ignored = write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Runs in the child after fork or vfork: only async-signal-safe calls, no
// allocation, no writes to memory but its own stack.
[[noreturn]] void BecomeProgram(const char* path, char* const* argv, const ChildSetup& setup,
                                int report_fd) {
  // Ignored signals survive exec and handlers of this program are no use to
  // the new one: every signal goes back to its default, then none is blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction current {};
    if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO))
      sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (setup.detached) {
    setsid();
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0) ReportErrnoAndExit(report_fd);
    if (null_fd != STDIN_FILENO) close(null_fd);
  }
  if (setup.directory && chdir(setup.directory) != 0) ReportErrnoAndExit(report_fd);
  execv(path, argv);
  ReportErrnoAndExit(report_fd);
}

// What the child wrote into the report pipe: 0 when the pipe closed without
// data (the exec happened), else the child's errno.
int ReadExecReport(int report_fd) {
  int error = 0;
  ssize_t got;
  do {
    got = read(report_fd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report_fd);
  if (got == 0) return 0;
  return got == static_cast<ssize_t>(sizeof error) && error != 0 ? error : EIO;
}

void WaitQuietly(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::int32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Forks a child that runs the program (detached: through a grandchild, so
// that the program is not this process's child). Signals stay blocked
// across the fork, so no handler of this program runs in the child. Returns
// the child's process id and, in exec_error, 0 or why the exec failed; -1
// when there is no child.
pid_t ForkProgram(const std::string& path, std::vector<std::string>& words, const ChildSetup& setup,
                  int& exec_error) {
  exec_error = 0;
  std::vector<char*> argv = ArgvOf(words);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  // A child that is to be waited for is made with vfork: it borrows this
  // process's memory until its exec instead of copying its page tables,
  // which costs more the more memory this process holds. It only makes async-signal-safe
  // calls, writes no memory of this process but the stack below this frame,
  // and never returns from here; its descriptors, working directory and
  // signal actions are its own. A detached start forks twice, and a vfork
  // child must not fork.
  pid_t child;
  if (setup.detached)
    child = fork();
  else
    child = vfork();
  if (child == 0) {
    close(report[0]);
    if (setup.detached) {
      const pid_t grandchild = fork();
      if (grandchild < 0) ReportErrnoAndExit(report[1]);
      if (grandchild > 0) _exit(0);
    }
    BecomeProgram(path.c_str(), argv.data(), setup, report[1]);
  }
  const int fork_error = errno;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    errno = fork_error;
    return -1;
  }
  exec_error = ReadExecReport(report[0]);
  return child;
}

}  // namespace

std::vector<char*> ArgvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

pid_t StartProcess(const std::string& path, std::vector<std::string> words) {
  if (path.empty()) return -1;
  int exec_error;
  const pid_t child = ForkProgram(path, words, ChildSetup{}, exec_error);
  if (child < 0) return -1;
  if (exec_error != 0) {
    WaitQuietly(child);
    return -1;
  }
  return child;
}

std::int32_t WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitCodeOf(status);
}

std::optional<std::int32_t> WaitForExitWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return ExitCodeOf(status);
    if (got < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    const timespec pause{0, 10L * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

std::int32_t SpawnAndWait(const std::string& path, std::vector<std::string> words) {
  const pid_t pid = StartProcess(path, std::move(words));
  return pid < 0 ? -1 : WaitForExit(pid);
}

bool SpawnDetached(const std::string& path, std::vector<std::string> words,
                   const std::string& directory) {
  if (path.empty()) return false;
  ChildSetup setup;
  setup.detached = true;
  if (!directory.empty()) setup.directory = directory.c_str();
  int exec_error;
  const pid_t child = ForkProgram(path, words, setup, exec_error);
  if (child < 0) return false;
  WaitQuietly(child);  // the go-between ends at once
  return exec_error == 0;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string entries = path ? path : "";
  std::size_t start = 0;
  while (start <= entries.size()) {
    std::size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    std::string dir = entries.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::string();
}

bool RingTerminalBell() {
  const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t ignored = write(fd, "\a", 1);
  (void)ignored;
  close(fd);
  return true;
}
