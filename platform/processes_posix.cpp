// Running and starting programs on POSIX systems. Every program is started
// from its path (never looked up here, never through a shell), with this
// process's environment, every signal at its default and none blocked (an
// ignored signal would otherwise stay ignored across exec). Whether the
// exec itself worked comes back through a close-on-exec pipe, so that it
// does not depend on how the C library spawns.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/descriptor_posix.h"
#include "platform/processes.h"
#include "platform/text_rules.h"
#include "text/command_line.h"

namespace platform {
namespace {

// argv pointers into words, ended by nullptr. Built before the fork: the
// child must not allocate.
std::vector<char*> ArgvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// How the child prepares itself before it becomes the program.
struct ChildSetup {
  const char* directory = nullptr;  // working directory; nullptr keeps the caller's
  bool detached = false;            // own session, standard input from /dev/null
  int errors_fd = -1;               // standard error, where not the caller's
  int output_fd = -1;               // standard output, where not the caller's
};

// What a program may write to its standard error that the caller keeps.
constexpr std::size_t kErrorsKept = std::size_t{64} * 1024;

[[noreturn]] void ReportErrnoAndExit(int report_fd) {
  const int error = errno == 0 ? EINVAL : errno;
  ssize_t ignored = write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Runs in the child after vfork: only async-signal-safe calls, no
// allocation, no writes to memory but its own stack frame.
[[noreturn]] void BecomeProgram(const char* path, char* const* argv, const ChildSetup& setup,
                                int report_fd) {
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
  if (setup.errors_fd >= 0 && dup2(setup.errors_fd, STDERR_FILENO) < 0)
    ReportErrnoAndExit(report_fd);
  if (setup.output_fd >= 0 && dup2(setup.output_fd, STDOUT_FILENO) < 0)
    ReportErrnoAndExit(report_fd);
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

ProgramEnd EndOf(int status) {
  if (WIFEXITED(status)) return ProgramEnd::Exited(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return {ProgramEnd::Kind::kKilled, WTERMSIG(status), {}};
  return ProgramEnd::NotStarted({});
}

// Starts the program in a child: vfork, which borrows this process's memory
// until the exec instead of copying its page tables (a cost that grows with
// the memory this process holds); signals stay blocked across it, so no
// handler of this program runs in the child. The child's process id, or -1
// (and *error) when there is none or it could not execute the file.
pid_t StartChild(const std::string& path, std::vector<std::string> words, const ChildSetup& setup,
                 SystemError* error) {
  std::vector<char*> argv = ArgvOf(words);
  int report[2];
  if (pipe(report) != 0) {
    if (error) *error = {errno, {}};
    return -1;
  }
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  // With every signal blocked and one thread, nothing can start a program
  // between the pipe's creation and these flags.
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const pid_t child = vfork();
  if (child == 0) {
    close(report[0]);
    BecomeProgram(path.c_str(), argv.data(), setup, report[1]);
  }
  const int fork_error = errno;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    if (error) *error = {fork_error, {}};
    return -1;
  }
  const int exec_error = ReadExecReport(report[0]);
  if (exec_error != 0) {
    WaitQuietly(child);
    if (error) *error = {exec_error, {}};
    return -1;
  }
  return child;
}

// The locale's lead bytes, by which "%1" is filled; the locale is set
// before any program is started.
const LeadBytes& LeadBytesOfLocale() {
  static const LeadBytes lead_bytes = SystemTextRules().lead_bytes;
  return lead_bytes;
}

std::vector<std::string> WordsOf(const std::string& path, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), path);
  return arguments;
}

}  // namespace

ProgramEnd RunAndWait(const std::string& path, const ToolParameters& parameters) {
  SystemError error;
  const pid_t pid = StartChild(
      path, WordsOf(path, FilledParameterWords(parameters, LeadBytesOfLocale())), {}, &error);
  if (pid < 0) return ProgramEnd::NotStarted(error);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ProgramEnd::NotStarted({errno, {}});
  }
  return EndOf(status);
}

namespace {

using Clock = std::chrono::steady_clock;

// How often a watched program's end is looked for while a program it
// started keeps its pipes open.
constexpr int kEndLookMs = 200;
// What is read from a watched program's pipes once it has ended: all that
// a pipe can hold, but never for ever from a program it left writing.
constexpr std::size_t kLastBytesRead = std::size_t{1} << 20;

// A pipe from a watched program's stream.
struct WatchedStream {
  int fd;      // the reading end; -1 once it is closed
  int own_fd;  // this process's stream of the same kind
  OutputStream stream;
  bool forwarding;  // own_fd still takes what comes
};

// Reads one piece of what fd holds and hands it on: the bytes read, 0 where
// there were none now, -1 at its end.
ssize_t TakeFrom(WatchedStream& watched, const OutputWatcher& watcher, bool& watching) {
  char buffer[16384];
  ssize_t got;
  do {
    got = read(watched.fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && errno == EAGAIN) return 0;
  if (got <= 0) return -1;
  const std::string_view piece(buffer, static_cast<std::size_t>(got));
  if (watched.forwarding) watched.forwarding = WriteAllToStream(watched.own_fd, piece);
  if (watching) {
    try {
      watcher(watched.stream, piece);
    } catch (...) {
      // The program is waited for all the same; nothing more is heard.
      watching = false;
    }
  }
  return got;
}

}  // namespace

ProgramEnd RunAndWatch(const std::string& path, const ToolParameters& parameters, bool output,
                       const OutputWatcher& watcher) {
  WatchedStream streams[2] = {{-1, STDERR_FILENO, OutputStream::kErrors, true},
                              {-1, STDOUT_FILENO, OutputStream::kOutput, true}};
  int writing[2] = {-1, -1};
  const std::size_t count = output ? 2 : 1;
  for (std::size_t at = 0; at < count; ++at) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      for (std::size_t opened = 0; opened < at; ++opened) {
        close(streams[opened].fd);
        close(writing[opened]);
      }
      return RunAndWait(path, parameters);
    }
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    streams[at].fd = ends[0];
    writing[at] = ends[1];
  }
  ChildSetup setup;
  setup.errors_fd = writing[0];
  setup.output_fd = writing[1];
  SystemError error;
  const pid_t pid = StartChild(
      path, WordsOf(path, FilledParameterWords(parameters, LeadBytesOfLocale())), setup, &error);
  for (std::size_t at = 0; at < count; ++at) close(writing[at]);
  bool watching = static_cast<bool>(watcher);
  int status = 0;
  bool reaped = false;
  std::size_t open = pid < 0 ? 0 : count;
  auto next_look = Clock::now() + std::chrono::milliseconds(kEndLookMs);
  while (open > 0) {
    pollfd ready[2];
    std::size_t polled = 0;
    for (std::size_t at = 0; at < count; ++at)
      if (streams[at].fd >= 0) ready[polled++] = {streams[at].fd, POLLIN, 0};
    const int got = poll(ready, polled, kEndLookMs);
    if (got < 0 && errno != EINTR) break;
    for (std::size_t at = 0; at < count && got > 0; ++at) {
      if (streams[at].fd >= 0 && TakeFrom(streams[at], watcher, watching) < 0) {
        close(streams[at].fd);
        streams[at].fd = -1;
        --open;
      }
    }
    // The pipes close when the program ends, unless a program it started
    // keeps them: its end is looked for now and then, however much that
    // one writes.
    if (open == 0 || Clock::now() < next_look) continue;
    next_look = Clock::now() + std::chrono::milliseconds(kEndLookMs);
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) {
      reaped = ended == pid;
      for (std::size_t at = 0; at < count; ++at) {
        for (std::size_t taken = 0; streams[at].fd >= 0 && taken < kLastBytesRead;) {
          const ssize_t piece = TakeFrom(streams[at], watcher, watching);
          if (piece <= 0) break;
          taken += static_cast<std::size_t>(piece);
        }
      }
      break;
    }
  }
  for (std::size_t at = 0; at < count; ++at)
    if (streams[at].fd >= 0) close(streams[at].fd);
  if (pid < 0) return ProgramEnd::NotStarted(error);
  if (!reaped) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return ProgramEnd::NotStarted({errno, {}});
    }
  }
  return EndOf(status);
}

namespace {

// Appends what can be read from fd now to errors, up to kErrorsKept;
// false at its end.
bool TakeErrors(int fd, std::string& errors) {
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    const std::size_t room = kErrorsKept - std::min(kErrorsKept, errors.size());
    errors.append(buffer, std::min(static_cast<std::size_t>(got), room));
  }
  return got < 0 && (errno == EAGAIN || errno == EINTR);
}

// Runs the program with one of its streams (its standard error, else its
// standard output) caught into captured where given, and waits at most
// limit for it: then a program that overran is killed and reaped where
// kill_overrun, else left running.
ProgramEnd RunCapturing(const std::string& path, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit, bool capture_errors, std::string* captured,
                        bool kill_overrun) {
  int capture[2] = {-1, -1};
  if (captured) {
    // The child takes the writing end through dup2, which clears
    // close-on-exec there; only the reading end never blocks.
    if (pipe2(capture, O_CLOEXEC) != 0) return ProgramEnd::NotStarted({errno, {}});
    fcntl(capture[0], F_SETFL, O_NONBLOCK);
  }
  ChildSetup setup;
  (capture_errors ? setup.errors_fd : setup.output_fd) = capture[1];
  SystemError error;
  const pid_t pid = StartChild(path, WordsOf(path, arguments), setup, &error);
  if (captured) close(capture[1]);
  const auto finish = [&](ProgramEnd end) {
    if (capture[0] >= 0) {
      TakeErrors(capture[0], *captured);
      close(capture[0]);
    }
    return end;
  };
  if (pid < 0) return finish(ProgramEnd::NotStarted(error));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return finish(EndOf(status));
    if (got < 0 && errno != EINTR) return finish(ProgramEnd::NotStarted({errno, {}}));
    if (std::chrono::steady_clock::now() >= deadline) {
      if (kill_overrun) {
        kill(pid, SIGKILL);
        WaitQuietly(pid);
      }
      return finish({ProgramEnd::Kind::kStillRunning, 0, {}});
    }
    if (capture[0] >= 0) {
      // Read while waiting, so that a program with much to say never
      // blocks on a full pipe; a pipe at its end, which poll reports at
      // once, is read no more.
      pollfd ready{capture[0], POLLIN, 0};
      if (poll(&ready, 1, 5) > 0 && !TakeErrors(capture[0], *captured)) {
        close(capture[0]);
        capture[0] = -1;
      }
    } else {
      const timespec pause{0, 5L * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

}  // namespace

ProgramEnd RunWithArguments(const std::string& path, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit, std::string* errors) {
  return RunCapturing(path, arguments, limit, true, errors, false);
}

ProgramEnd RunWithin(const std::string& path, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds limit, std::string* output) {
  return RunCapturing(path, arguments, limit, false, output, true);
}

std::unique_ptr<BackgroundProgram> BackgroundProgram::Start(
    const std::string& path, const std::vector<std::string>& arguments) {
  const pid_t pid = StartChild(path, WordsOf(path, arguments), {}, nullptr);
  if (pid < 0) return nullptr;
  return std::unique_ptr<BackgroundProgram>(new BackgroundProgram(pid));
}

BackgroundProgram::~BackgroundProgram() { Finish(std::chrono::milliseconds(0)); }

bool BackgroundProgram::Running() {
  if (ended_) return false;
  int status;
  const pid_t got = waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
  ended_ = got == static_cast<pid_t>(id_) || (got < 0 && errno == ECHILD);
  return !ended_;
}

void BackgroundProgram::Finish(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(static_cast<pid_t>(id_), SIGKILL);
      WaitQuietly(static_cast<pid_t>(id_));
      ended_ = true;
      return;
    }
    const timespec pause{0, 10L * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

bool StartDetached(const std::string& path, const ToolParameters& parameters,
                   const std::string& directory, SystemError* error) {
  ChildSetup setup;
  setup.detached = true;
  if (!directory.empty()) setup.directory = directory.c_str();
  // One child in a session of its own; it is not waited for, and this
  // program ends soon after, handing it to the system.
  return StartChild(path, WordsOf(path, FilledParameterWords(parameters, LeadBytesOfLocale())),
                    setup, error) >= 0;
}

bool MayReachACommandInterpreter(const std::string&) { return false; }

bool RunGoesThroughACommandInterpreter(const std::string&) { return false; }

bool IsStartableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> ProgramSearchPath() {
  const char* variable = std::getenv("PATH");
  std::string path = variable ? variable : "";
  if (path.empty()) {
    // As execvp does without PATH: the system's default path, never the
    // current directory.
    const std::size_t size = confstr(_CS_PATH, nullptr, 0);
    std::string fallback(size, '\0');
    if (size > 0 && confstr(_CS_PATH, fallback.data(), size) == size) {
      fallback.resize(size - 1);
      path = fallback;
    } else {
      path = "/bin:/usr/bin";
    }
  }
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find(':', start);
    folders.push_back(path.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return folders;
    start = end + 1;
  }
}

std::string RegisteredProgram(const std::string&) { return std::string(); }

}  // namespace platform
