// Running and starting tools on POSIX systems. Every tool is started from
// its path (never looked up here, never through a shell), with this
// process's environment, every signal at its default and none blocked (an
// ignored signal would otherwise stay ignored across exec). Whether the
// exec itself worked comes back through a close-on-exec pipe, so that it
// does not depend on how the C library spawns. One loop waits for a tool:
// StartedTool::Finish.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/descriptor_posix.h"
#include "platform/processes.h"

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
  const char* folder = nullptr;  // its current folder; nullptr keeps the caller's
  bool detached = false;         // own session, standard input from /dev/null
  int errors_fd = -1;            // standard error, where not the caller's
  int output_fd = -1;            // standard output, where not the caller's
};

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
  // The pipes' ends lie above the standard descriptors (MakePipe), so dup2
  // makes a copy, which keeps no close-on-exec.
  if (setup.errors_fd >= 0 && dup2(setup.errors_fd, STDERR_FILENO) < 0)
    ReportErrnoAndExit(report_fd);
  if (setup.output_fd >= 0 && dup2(setup.output_fd, STDOUT_FILENO) < 0)
    ReportErrnoAndExit(report_fd);
  if (setup.folder && chdir(setup.folder) != 0) ReportErrnoAndExit(report_fd);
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

// Starts the tool in a child: vfork, which borrows this process's memory
// until the exec instead of copying its page tables (a cost that grows with
// the memory this process holds); signals stay blocked across it, so no
// handler of this program runs in the child. The child's process id, or
// the error number of the fork or of the exec that failed. report is the
// close-on-exec pipe the exec's failure comes back through, made first, as
// no start goes without it; both its ends are closed here.
Result<pid_t> StartChild(const std::string& path, std::vector<std::string> words,
                         const ChildSetup& setup, const int report[2]) {
  std::vector<char*> argv = ArgvOf(words);
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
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
    return Failure{"start", path, {fork_error, {}}};
  }
  const int exec_error = ReadExecReport(report[0]);
  if (exec_error != 0) {
    WaitQuietly(child);
    return Failure{"start", path, {exec_error, {}}};
  }
  return child;
}

using Clock = std::chrono::steady_clock;

// A tool's own pipes close at its end: only one that left them to a tool
// it started needs its end looked for, and this often is enough.
constexpr std::chrono::milliseconds kEndLookPiped{200};
// A tool that holds no pipe of ours, waited for within a limit: looked for
// after a sleep this short beside any tool's run.
constexpr std::chrono::milliseconds kEndLookBare{5};
// One read: four of them empty a pipe of the usual 64 KiB.
constexpr std::size_t kReadSize = 16384;
// What is read from a tool's pipes once it has ended: all that a pipe can
// hold, but never for ever from a tool it left writing.
constexpr std::size_t kLastBytesRead = std::size_t{1} << 20;

// A pipe from one of the tool's streams.
struct Pipe {
  int fd = -1;  // the reading end; -1: none, or closed
  Stream stream = Stream::kOutput;
  StreamUse use = StreamUse::kOwn;
  bool passing_on = true;  // this program's stream still takes what comes
  std::string kept;
};

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

int OwnStream(Stream stream) { return stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO; }

// A close-on-exec pipe whose ends are none of the standard descriptors,
// which the child's streams are made of: a stream made over an end would
// close it. False (errno) where it cannot be had.
bool MakePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  for (int at = 0; at < 2; ++at) {
    if (ends[at] > STDERR_FILENO) continue;
    const int moved = fcntl(ends[at], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(ends[at]);
    ends[at] = moved;
    if (moved < 0) {
      if (ends[1 - at] >= 0) close(ends[1 - at]);
      errno = error;
      return false;
    }
  }
  return true;
}

// The time until when, as poll takes it; a day at most, as no wait is
// longer than a tool's limit.
int MillisecondsUntil(Clock::time_point when) {
  constexpr std::chrono::milliseconds::rep kDay = 24LL * 3600 * 1000;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, kDay));
}

}  // namespace

struct StartedTool::State {
  ~State() {
    if (pid > 0 && followed && !end) {
      kill(pid, SIGKILL);
      WaitQuietly(pid);
    }
    for (Pipe& pipe : pipes)
      if (pipe.fd >= 0) close(pipe.fd);
  }

  bool AnyPipeOpen() const { return pipes[0].fd >= 0 || pipes[1].fd >= 0; }

  void Hear(Stream stream, std::string_view piece) {
    if (!hearing) return;
    try {
      hearing->Heard(stream, piece);
    } catch (...) {
      // The tool is waited for all the same; nothing more is heard.
      hearing = nullptr;
    }
  }

  // Reads one piece of what the pipe holds, which poll found readable,
  // and hands it on; closes it at its end.
  void TakeFrom(Pipe& pipe) {
    char buffer[kReadSize];
    ssize_t got;
    do {
      got = read(pipe.fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      close(pipe.fd);
      pipe.fd = -1;
      return;
    }
    const std::string_view piece(buffer, static_cast<std::size_t>(got));
    if (pipe.use == StreamUse::kKeep) {
      pipe.kept.append(piece.substr(0, kKeptBytes - std::min(kKeptBytes, pipe.kept.size())));
      return;
    }
    if (pipe.passing_on) pipe.passing_on = WriteAllToStream(OwnStream(pipe.stream), piece);
    Hear(pipe.stream, piece);
  }

  // Waits at most wait_ms for a pipe to hold something (with none open, a
  // sleep), then takes one piece from each that does.
  void Pump(int wait_ms) {
    pollfd ready[2];
    Pipe* polled[2];
    nfds_t count = 0;
    for (Pipe& pipe : pipes) {
      if (pipe.fd < 0) continue;
      ready[count] = {pipe.fd, POLLIN, 0};
      polled[count++] = &pipe;
    }
    if (poll(ready, count, wait_ms) <= 0) return;
    for (nfds_t at = 0; at < count; ++at)
      if (ready[at].revents != 0) TakeFrom(*polled[at]);
  }

  // Takes what the pipes hold after the tool's end, then closes them.
  void Drain() {
    for (Pipe& pipe : pipes) {
      for (std::size_t taken = 0; pipe.fd >= 0 && taken < kLastBytesRead; taken += kReadSize) {
        pollfd ready{pipe.fd, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) break;
        TakeFrom(pipe);
      }
      if (pipe.fd >= 0) close(pipe.fd);
      pipe.fd = -1;
    }
  }

  // Whether the tool has ended, waiting for that where wait; then end says
  // how.
  bool Reaped(bool wait) {
    int status = 0;
    pid_t got;
    do {
      got = waitpid(pid, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    const int error = errno;
    Drain();
    if (got < 0) {
      end = Failure{"wait for", path, {error, {}}};
      return true;
    }
    ToolEnd ended;
    // waitpid without WUNTRACED reports an exit or a signal, nothing else.
    if (WIFEXITED(status)) {
      ended.code = WEXITSTATUS(status);
    } else {
      ended.how = ToolEnd::How::kSignalled;
      ended.code = WTERMSIG(status);
    }
    ended.output = std::move(pipes[0].kept);
    ended.errors = std::move(pipes[1].kept);
    ended.unheard = unheard;
    end = std::move(ended);
    return true;
  }

  std::string path;
  pid_t pid = -1;
  bool followed = true;  // Lifetime::kWithThisProgram
  Pipe pipes[2];         // its output, its errors
  Hearing* hearing = nullptr;
  std::optional<Failure> unheard;
  std::optional<Result<ToolEnd>> end;  // once it has been reaped
};

StartedTool::StartedTool(std::unique_ptr<State> state) : state_(std::move(state)) {}
StartedTool::StartedTool(StartedTool&&) noexcept = default;
StartedTool& StartedTool::operator=(StartedTool&&) noexcept = default;
StartedTool::~StartedTool() = default;

bool StartedTool::Running() {
  if (!state_ || !state_->followed || state_->end) return false;
  state_->Pump(0);
  return !state_->Reaped(/*wait=*/false);
}

Result<ToolEnd> StartedTool::Finish(std::optional<std::chrono::milliseconds> limit) {
  if (!state_ || !state_->followed) return ToolEnd{};
  State& tool = *state_;
  const auto begun = Clock::now();
  const std::optional<Clock::time_point> deadline =
      limit ? std::optional<Clock::time_point>(begun + *limit) : std::nullopt;
  auto next_end_look = begun + kEndLookPiped;
  auto next_meanwhile = begun + kMeanwhileInterval;
  while (!tool.end) {
    const bool piped = tool.AnyPipeOpen();
    // A timed look after the pipes have closed would add its interval to
    // every run: the end is near, and waited for.
    if (!piped && !deadline) {
      tool.Reaped(/*wait=*/true);
      break;
    }
    const auto now = Clock::now();
    if (!piped || now >= next_end_look) {
      if (tool.Reaped(/*wait=*/false)) break;
      next_end_look = now + (piped ? kEndLookPiped : kEndLookBare);
    }
    if (deadline && now >= *deadline) {
      kill(tool.pid, SIGKILL);
      tool.Reaped(/*wait=*/true);
      if (*tool.end) (*tool.end)->how = ToolEnd::How::kEndedAtLimit;
      break;
    }
    auto wake = next_end_look;
    if (deadline) wake = std::min(wake, *deadline);
    if (tool.hearing) wake = std::min(wake, next_meanwhile);
    tool.Pump(MillisecondsUntil(wake));
    if (tool.hearing && Clock::now() >= next_meanwhile) {
      try {
        tool.hearing->Meanwhile();
      } catch (...) {
        tool.hearing = nullptr;
      }
      next_meanwhile = Clock::now() + kMeanwhileInterval;
    }
  }
  return *tool.end;
}

Result<StartedTool> Start(const RunRequest& request) {
  auto tool = std::make_unique<StartedTool::State>();
  tool->path = request.path;
  tool->followed = request.lifetime == Lifetime::kWithThisProgram;
  tool->hearing = request.hearing;
  bool nul = HoldsNul(request.path);
  for (const std::string& word : request.command.words) nul = nul || HoldsNul(word);
  if (nul) return Failure{"start", request.path, {EINVAL, {}}};
  int report[2];
  if (!MakePipe(report)) return Failure{"start", request.path, LastSystemError()};
  ChildSetup setup;
  if (!request.folder.empty()) setup.folder = request.folder.c_str();
  setup.detached = !tool->followed;
  int writing[2] = {-1, -1};
  const StreamUse uses[2] = {request.output, request.errors};
  for (int at = 0; at < 2 && tool->followed; ++at) {
    Pipe& pipe = tool->pipes[at];
    pipe.stream = at == 0 ? Stream::kOutput : Stream::kErrors;
    pipe.use = uses[at];
    if (pipe.use == StreamUse::kOwn) continue;
    int ends[2];
    if (!MakePipe(ends)) {
      Failure failure{"make a pipe for", request.path, LastSystemError()};
      if (request.no_pipe == NoPipe::kFail) {
        for (const int fd : {writing[0], report[0], report[1]})
          if (fd >= 0) close(fd);
        return failure;
      }
      tool->unheard = std::move(failure);
      pipe.use = StreamUse::kOwn;
      continue;
    }
    pipe.fd = ends[0];
    writing[at] = ends[1];
  }
  setup.output_fd = writing[0];
  setup.errors_fd = writing[1];
  std::vector<std::string> words = request.command.words;
  words.insert(words.begin(), request.path);
  const Result<pid_t> child = StartChild(request.path, std::move(words), setup, report);
  for (const int fd : writing)
    if (fd >= 0) close(fd);
  if (!child) return child.failure();
  tool->pid = *child;
  return StartedTool(std::move(tool));
}

Result<ToolEnd> Run(const RunRequest& request) {
  Result<StartedTool> started = Start(request);
  if (!started) return started.failure();
  return started->Finish(request.limit);
}

bool ToolsKeepTheirOwnConsole() { return false; }

bool MayReachACommandInterpreter(const std::string&) { return false; }

bool RunGoesThroughACommandInterpreter(const std::string&) { return false; }

bool IsStartableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> SearchPathFolders() {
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

std::optional<std::string> RegisteredTool(const std::string&) { return std::nullopt; }

}  // namespace platform
