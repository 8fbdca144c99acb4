// The end-to-end harness on POSIX systems. Only generic POSIX code lives
// here. The program runs under a pseudo-terminal, where its notice and
// question appear as text and its beep as a BEL byte; the stand-in tools
// are shell scripts that record their arguments (NUL-separated, byte-exact)
// and working directory, and note which standard descriptors they found
// open and what the file after their "-i" held. Started without a
// terminal, the program has the null device for its standard input and
// output, and an inherited pipe tells when it and its tools have ended.
#include "tests/e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/posix/display_server.h"
#include "tests/posix/failing_calls.h"
#include "tests/posix/recording_tool.h"
#include "tests/posix/scratch_folder.h"
#include "tests/text_fixtures.h"

#ifndef VIDBINDER_E2E_PROGRAM
#error "VIDBINDER_E2E_PROGRAM must name the built program"
#endif

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using posix_test::ShellQuoted;

// argv pointers into words, ended by nullptr, built before the fork.
std::vector<char*> ArgvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

constexpr char kProgramName[] = "vidbinder";
// The folder of XDG_RUNTIME_DIR in the temporary folder: the turns, and
// the display where a run has one.
constexpr char kRuntimeFolder[] = "runtime";
// The descriptor that a program started without a terminal, and every tool
// it starts, inherits: the harness waits until all have closed it.
constexpr int kHolderDescriptor = 9;
// What the program must have written before signal_once_writing is sent:
// more than any settings file, a fraction of a large script.
constexpr long long kWrittenBeforeSignal = 1 << 20;

// The program under test: VIDBINDER_E2E_PROGRAM in the environment (another
// build, an older one), else the one built with the harness.
std::string ProgramUnderTest() {
  const char* other = std::getenv("VIDBINDER_E2E_PROGRAM");
  return other && *other ? other : VIDBINDER_E2E_PROGRAM;
}
// What the program prints after its question and before it reads the answer.
constexpr char kPrompt[] = "[j/n] ";
constexpr auto kTimeLimit = std::chrono::seconds(10);
// A name of a folder level below the program folder, and how many levels
// take the program's path beyond what the system reports (a memory page,
// and pages are at most 64 KiB).
const std::string kDeepFolderName(255, 'd');
constexpr int kDeepFolderLevels = 300;

// VIDBINDER_E2E_RUN_UNDER: a command (absolute path, then its arguments,
// separated by blanks) that every run of the program goes through, such as
// valgrind; it gets a longer time limit.
std::vector<std::string> RunUnder() {
  const char* command = std::getenv("VIDBINDER_E2E_RUN_UNDER");
  std::vector<std::string> words;
  std::istringstream in(command ? command : "");
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Removes the folder name in parent and all it holds, without ever naming a
// path longer than one level.
void RemoveTreeAt(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* dir = fdopendir(fd)) {
      while (const dirent* entry = readdir(dir)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..") continue;
        if (unlinkat(fd, child.c_str(), 0) != 0) RemoveTreeAt(fd, child.c_str());
      }
      closedir(dir);
    } else {
      close(fd);
    }
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

// The boxes in what the terminal showed: a question is caption, text and
// the prompt; whatever follows the last prompt is a notice.
std::vector<Box> BoxesIn(const std::string& shown) {
  std::vector<Box> boxes;
  auto add = [&boxes](std::string part, bool question) {
    if (!part.empty() && part.back() == '\n') part.pop_back();
    const std::size_t cut = part.find('\n');
    boxes.push_back(cut == std::string::npos
                        ? Box{part, "", question}
                        : Box{part.substr(0, cut), part.substr(cut + 1), question});
  };
  std::size_t start = 0;
  for (std::size_t prompt; (prompt = shown.find(kPrompt, start)) != std::string::npos;) {
    add(shown.substr(start, prompt - start), true);
    start = prompt + sizeof kPrompt - 1;
  }
  if (start < shown.size()) add(shown.substr(start), false);
  return boxes;
}

// This process's environment with a PATH that holds no stand-in, so that a
// wrapper missing from the program folder is missing everywhere; then
// changes ("NAME=value" sets, "NAME" removes), later ones winning.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& changes = {}) {
  std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind("PATH=", 0) != 0) environment.push_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&name](const std::string& entry) {
                                       return entry.compare(0, name.size() + 1, name + "=") == 0;
                                     }),
                      environment.end());
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

// One of the counts that Linux keeps of what the process pid has read and
// written so far ("rchar:", "wchar:"); -1 when unknown.
long long IoCount(pid_t pid, const std::string& count) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string name; io >> name;) {
    long long value = 0;
    if (!(io >> value)) break;
    if (name == count) return value;
  }
  return -1;
}

// What went on at the terminal while the program ran.
struct Session {
  std::string shown;          // everything written to the terminal
  std::string errors;         // everything written to standard error
  int status = 0;             // the program's wait status
  long long bytes_read = -1;  // what the program read, counted by the system
  bool killed = false;
  std::chrono::steady_clock::time_point ended_at{};  // when it was seen to end
};

// Reads the terminal and answers each prompt until every holder of the
// terminal has closed it (the program and the tools it started and did not
// wait for), or the time limit has passed; then waits for the program.
// Whether the program pid has ended (waiting for that if wait); then it is
// waited for, its counts read first, while it is still there to read.
bool Reap(pid_t pid, bool wait, Session& session) {
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG)) !=
         0) {
    if (errno != EINTR) return true;  // no such child: nothing to wait for
  }
  if (ended.si_pid != pid) return false;
  session.ended_at = std::chrono::steady_clock::now();
  session.bytes_read = IoCount(pid, "rchar:");
  while (waitpid(pid, &session.status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// each_turn, if given, runs on every turn while the program has not ended,
// about once a millisecond.
Session Converse(int terminal, pid_t pid, bool answer_yes, std::chrono::seconds time_limit,
                 const std::function<void()>& each_turn = nullptr) {
  Session session;
  bool exited = false;
  int answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  while (true) {
    if (!exited) exited = Reap(pid, /*wait=*/false, session);
    if (!exited && each_turn) each_turn();
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, each_turn ? 1 : 50) > 0) {
      char buffer[4096];
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got > 0) {
        session.shown.append(buffer, static_cast<std::size_t>(got));
      } else if (!(got < 0 && errno == EINTR)) {
        break;  // EIO: no one holds the terminal any more
      }
    }
    int prompts = 0;
    for (std::size_t at = session.shown.find(kPrompt); at != std::string::npos;
         at = session.shown.find(kPrompt, at + 1))
      ++prompts;
    for (; answered < prompts; ++answered) {
      if (write(terminal, answer_yes ? "j\n" : "n\n", 2) != 2) break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      if (!exited) session.killed = kill(pid, SIGKILL) == 0;
      break;
    }
  }
  if (!exited) Reap(pid, /*wait=*/true, session);
  return session;
}

// The program's run as the terminal showed it, and its standard error.
ProgramRun RunOf(const Session& session) {
  ProgramRun run;
  std::istringstream errors(session.errors);
  for (std::string line; std::getline(errors, line);) run.reasons.push_back(line);
  run.ended = !session.killed && WIFEXITED(session.status);
  run.exit_code = WIFEXITED(session.status) ? WEXITSTATUS(session.status) : -1;
  run.signal = WIFSIGNALED(session.status) ? WTERMSIG(session.status) : 0;
  run.bytes_read = session.bytes_read;
  std::string shown = session.shown;
  run.beeps = static_cast<int>(std::count(shown.begin(), shown.end(), '\a'));
  shown.erase(std::remove(shown.begin(), shown.end(), '\a'), shown.end());
  run.boxes = BoxesIn(shown);
  return run;
}

// Whether a file can be added to dir now.
bool CanAddTo(const std::string& dir) {
  const std::string probe = dir + ".probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// Empties the records of the stand-in tools.
void ForgetToolRuns(const std::string& root, std::size_t tools) {
  for (std::size_t i = 0; i < tools; ++i) {
    fs::remove_all(root + "records/" + std::to_string(i));
    fs::create_directories(root + "records/" + std::to_string(i));
  }
}

// Files of the names ".vidbinder-<pid>-<n>.tmp" in the current directory for
// this process's id. Between fork and exec: no allocation.
void TakeProcessIdNames() {
  for (int n = 0; n < 100; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, ".vidbinder-%ld-%d.tmp", static_cast<long>(getpid()), n);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

// What the child does after the fork to become the program (argv[0], or
// the file of that name in deep_dir) under the given conditions, its
// standard error going to the file errors. Between fork and exec: no
// allocation.
[[noreturn]] void BecomeProgram(char* const* argv, char* const* envp, const char* file_name,
                                const std::string& video_dir, const StartConditions& conditions,
                                int deep_dir, const std::string& errors) {
  const int errors_fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errors_fd < 0 || dup2(errors_fd, STDERR_FILENO) < 0) _exit(126);
  if (conditions.file_size_limit >= 0) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(conditions.file_size_limit);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (conditions.address_space_limit >= 0) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(conditions.address_space_limit);
    setrlimit(RLIMIT_AS, &limit);
  }
  if (conditions.child_signal_ignored) signal(SIGCHLD, SIG_IGN);
  // The signal the harness sends ends the program whatever this process
  // inherited (a shell ignores SIGINT in what it starts in the background).
  // No core file lands among the files compared when the signal dumps one.
  if (conditions.signal_once_writing != 0) {
    signal(conditions.signal_once_writing, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
  }
  if (conditions.standard_descriptors_closed) {
    // The terminal stays the controlling one, and one descriptor of it
    // stays open, so that Converse still waits for every tool.
    if (!conditions.without_terminal) dup2(STDIN_FILENO, kHolderDescriptor);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
  }
  if (chdir(video_dir.c_str()) != 0) _exit(127);
  if (conditions.process_id_names_taken) TakeProcessIdNames();
  if ((conditions.permission_calls_fail || conditions.unnamed_files_fail) &&
      !posix_test::FailCalls({conditions.permission_calls_fail, conditions.unnamed_files_fail}))
    _exit(125);
  // Stopped once the system has started it, for the harness to replace its
  // file.
  if (conditions.replaced_once_started && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
    _exit(124);
  if (deep_dir >= 0)
    execveat(deep_dir, file_name, argv, envp, 0);
  else
    execve(argv[0], argv, envp);
  _exit(127);
}

// Replaces the program at path by a copy of it while pid, which runs it, is
// stopped at its start (after the exec, before its first instruction);
// then lets it go on.
void ReplaceOnceStarted(pid_t pid, const std::string& path) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFSTOPPED(status)) throw std::runtime_error("the program did not stop at its start");
  const std::string copy = path + ".new";
  fs::copy_file(path, copy);
  fs::rename(copy, path);
  if (ptrace(PTRACE_DETACH, pid, nullptr, nullptr) != 0)
    throw std::runtime_error("cannot let the program go on");
}

// Starts the program at path in video_dir under the given conditions, its
// standard error going to the file errors; *output is what Converse reads:
// the other end of its terminal, or without one the pipe that the program
// and its tools hold. run_under: a command the program runs under
// (valgrind), or nothing; deep_dir: an open folder that holds the program
// when its path is too long to name in one call, or -1.
pid_t StartProgram(const std::string& path, const std::string& video_dir,
                   const std::vector<std::string>& arguments, const StartConditions& conditions,
                   const std::vector<std::string>& run_under, int deep_dir,
                   const std::vector<std::string>& environment, const std::string& errors,
                   int* output) {
  std::vector<std::string> argv_strings = run_under;
  if (!conditions.loader.empty()) argv_strings.push_back(conditions.loader);
  argv_strings.push_back(path);
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  const std::string file_name = fs::path(path).filename().string();
  std::vector<std::string> environment_strings = environment;
  std::vector<char*> argv = ArgvOf(argv_strings);
  std::vector<char*> envp = ArgvOf(environment_strings);

  if (conditions.without_terminal) {
    int holder[2];
    if (pipe2(holder, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      setsid();
      const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
          dup2(holder[1], kHolderDescriptor) < 0)
        _exit(126);
      BecomeProgram(argv.data(), envp.data(), file_name.c_str(), video_dir, conditions, deep_dir,
                    errors);
    }
    close(holder[1]);
    *output = holder[0];
    if (conditions.replaced_once_started) ReplaceOnceStarted(pid, path);
    return pid;
  }
  // Raw mode: output arrives byte for byte, nothing is echoed.
  termios mode{};
  cfmakeraw(&mode);
  const pid_t pid = forkpty(output, nullptr, &mode, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0)
    BecomeProgram(argv.data(), envp.data(), file_name.c_str(), video_dir, conditions, deep_dir,
                  errors);
  if (conditions.replaced_once_started) ReplaceOnceStarted(pid, path);
  return pid;
}

}  // namespace

Harness::Harness(const std::string& program_folder, const std::string& program_file)
    : program_file_(program_file.empty() ? kProgramName : program_file) {
  root_ = posix_test::MakeScratchFolder("vidbinder-e2e");
  program_dir_ = root_ + program_folder + "/";
  video_dir_ = root_ + "videos/";
  MakeDir(program_dir_);
  MakeDir(video_dir_);
  MakeDir(root_ + "records/");
  // The runtime folder as a login manager makes it: the user's, 0700.
  mkdir((root_ + kRuntimeFolder).c_str(), 0700);
  // Copied, not linked: the program's folder is where its file really lies.
  fs::copy_file(ProgramUnderTest(), program_dir_ + program_file_);
  fs::permissions(program_dir_ + program_file_, fs::perms::owner_all, fs::perm_options::add);
}

Harness::~Harness() {
  if (deep_program_dir_ >= 0) {
    close(deep_program_dir_);
    const int program_dir = open(program_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveTreeAt(program_dir, kDeepFolderName.c_str());
    close(program_dir);
  }
  for (const std::string& path : read_only_) {
    if (geteuid() == 0) std::system(("chattr -i " + ShellQuoted(path) + " 2>/dev/null").c_str());
    chmod(path.c_str(), 0755);
  }
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

bool Harness::MoveProgramBeyondPathLimit() {
  int dir = open(program_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < kDeepFolderLevels && dir >= 0; ++level) {
    const int parent = dir;
    mkdirat(parent, kDeepFolderName.c_str(), 0700);
    dir = openat(parent, kDeepFolderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(parent);
  }
  if (dir < 0) return false;
  deep_program_dir_ = dir;
  return renameat(AT_FDCWD, (program_dir_ + program_file_).c_str(), dir, program_file_.c_str()) ==
         0;
}

std::string ProgramName() { return kProgramName; }

// The stand-ins record their runs in a folder of the harness's own.
bool Harness::IsRunRecord(const std::string&) { return false; }
bool Harness::CrashesAreSignals() { return true; }
bool Harness::BeepsObservable() { return true; }
bool Harness::ReasonsObservable() { return true; }
bool Harness::ArgumentsMayHoldQuotesAndControlBytes() { return true; }
bool Harness::StartConditionsAvailable() { return true; }
bool Harness::RunsAtOnceAvailable() { return true; }
bool Harness::IndexersOnSearchPath() { return true; }
bool Harness::NamesCountedInUtf16Units() { return false; }
bool Harness::ToolNotesAvailable() { return true; }

std::string Harness::LogHome() const { return root_ + "state"; }

// Every run keeps its log, and the turns its starts take, in the temporary
// folder: never among the user's own, nor shared with other tests.
std::vector<std::string> Harness::UsualChanges() const {
  return {"XDG_STATE_HOME=" + LogHome(), "XDG_RUNTIME_DIR=" + root_ + kRuntimeFolder};
}
std::string Harness::LogDir() const { return LogHome() + "/vidbinder/"; }
std::string Harness::LogPath() const { return LogDir() + "vidbinder.log"; }

std::string Harness::SettingsBase() const {
  return program_dir_ + program_file_.substr(0, program_file_.rfind('.'));
}
// Whatever the program's file is called, the sample is the base + ".sample".
std::string Harness::SamplePath() const { return SettingsBase() + ".sample"; }

bool Harness::MakeSymlink(const std::string& path, const std::string& target) const {
  return symlink(target.c_str(), path.c_str()) == 0;
}

bool Harness::MakeHardLink(const std::string& path, const std::string& existing) const {
  return link(existing.c_str(), path.c_str()) == 0;
}

bool Harness::MakeFifo(const std::string& path) const { return mkfifo(path.c_str(), 0644) == 0; }

bool Harness::MakeFolderReadOnly(const std::string& dir) {
  // The folder and every file in it, as a system-wide installation is to a
  // user. The superuser writes anywhere permissions say no: the immutable
  // flag, where the file system has it, binds it too.
  std::vector<std::string> paths{dir};
  for (const std::string& name : Names(dir)) paths.push_back(dir + name);
  for (const std::string& path : paths) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    chmod(path.c_str(), info.st_mode & ~mode_t{0222});
    if (geteuid() == 0) std::system(("chattr +i " + ShellQuoted(path) + " 2>/dev/null").c_str());
    read_only_.push_back(path);
  }
  for (const std::string& path : paths)
    if (path != dir && access(path.c_str(), W_OK) == 0) return false;
  return !CanAddTo(dir);
}

std::string Harness::KindOf(const std::string& path) const {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISREG(info.st_mode)) return "file";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (!S_ISLNK(info.st_mode)) return "other";
  std::error_code error;
  const fs::path target = fs::read_symlink(path, error);
  return error ? "link" : "link to " + target.string();
}

void Harness::AddTool(const std::string& path, ToolEnding ending) { AddTool(path, ending, {}); }

void Harness::AddTool(const std::string& path, ToolEnding ending, const ToolOutput& output) {
  AddStandIn(path, ending, output, nullptr);
}

void Harness::AddIndexingTool(const std::string& path, ToolEnding ending, const IndexWrite& index) {
  AddStandIn(path, ending, {}, &index);
}

void Harness::AddStandIn(const std::string& path, const ToolEnding& ending,
                         const ToolOutput& output, const IndexWrite* index) {
  const std::string records = root_ + "records/" + std::to_string(tools_.size()) + "/";
  tools_.push_back(path);
  MakeDir(records);
  std::string says;
  for (const int percent : output.progress) {
    if (output.pause_ms > 0) says += "sleep " + std::to_string(output.pause_ms / 1000.0) + "; ";
    says += "printf '\\rIndexing, please wait... " + std::to_string(percent) + "%%'; ";
  }
  if (!output.error_text.empty())
    says += "printf '%s' " + ShellQuoted(output.error_text) + " >&2; ";
  for (const ToolOutput::Said& said : output.said) {
    if (said.pause_ms > 0) says += "sleep " + std::to_string(said.pause_ms / 1000.0) + "; ";
    says += "printf '%s' " + ShellQuoted(said.text) +
            (said.on == ToolOutput::On::kErrors ? " >&2; " : "; ");
  }
  if (!output.shell.empty()) says += output.shell + "\n";
  // Before the record, which takes the words away.
  std::string writes = ending.writes_avi ? "v=; for a in \"$@\"; do [ \"$v\" = -v ] && printf %s " +
                                               ShellQuoted(kAviBytes) + " > \"$a\"; v=$a; done\n"
                                         : "";
  std::string writes_index;
  if (index) {
    const std::string after = ShellQuoted(index->after);
    if (index->after.empty()) {
      writes += "idx=; for a in \"$@\"; do idx=$a; done\n";
    } else if (index->after.back() == '[') {
      writes += "idx=; for a in \"$@\"; do case $a in " + after +
                "*) [ -z \"$idx\" ] && { idx=${a#" + after + "}; idx=${idx%%]*}; } ;; esac; done\n";
    } else {
      writes +=
          "idx=; take=; for a in \"$@\"; do [ -n \"$take\" ] && [ -z \"$idx\" ] && idx=$a;"
          " take=; [ \"$a\" = " +
          after + " ] && take=1; done\n";
    }
    writes_index = "[ -n \"$idx\" ] && printf %s " + ShellQuoted(index->bytes) + " > \"$idx\"" +
                   ShellQuoted(index->suffix) + "; ";
  }
  std::string end = "exit " + std::to_string(ending.exit_code);
  if (ending.acts_as_the_indexer) {
    if (path.substr(path.rfind('/') + 1) != "ffmsindex")
      throw std::logic_error("only ffmsindex acts here: " + path);
    writes += ShellQuoted(VIDBINDER_E2E_FFMSINDEX_STAND_IN) + " \"$@\"; acted=$?";
    end = "exit $acted";
  }
  char hold[32] = "";
  if (ending.hold_ms > 0)
    std::snprintf(hold, sizeof hold, "%d.%03d", ending.hold_ms / 1000, ending.hold_ms % 1000);
  posix_test::WriteRecordingTool(
      path, records, says + writes_index + (ending.crashes ? "ulimit -c 0; kill -s SEGV $$" : end),
      writes, hold);
}

void Harness::AddBrokenTool(const std::string& path) const {
  WriteFile(path, "this is not a program\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

namespace {

// The record folder of the stand-in at tool_path, the last one placed there.
std::string RecordsOf(const std::string& root, const std::vector<std::string>& tools,
                      const std::string& tool_path) {
  const auto tool = std::find(tools.rbegin(), tools.rend(), tool_path);
  if (tool == tools.rend()) throw std::logic_error("no stand-in at " + tool_path);
  return root + "records/" + std::to_string(tools.rend() - tool - 1) + "/";
}

}  // namespace

std::vector<ToolRun> Harness::RunsOf(const std::string& tool_path) const {
  std::vector<ToolRun> runs;
  for (const posix_test::ToolRecord& record :
       posix_test::RecordsIn(RecordsOf(root_, tools_, tool_path)))
    runs.push_back({record.arguments, record.cwd.back() == '/' ? record.cwd : record.cwd + "/",
                    record.overlapped});
  return runs;
}

std::vector<std::string> Harness::NotesOf(const std::string& tool_path,
                                          const std::string& note) const {
  std::vector<std::string> notes;
  for (const posix_test::ToolRecord& record :
       posix_test::RecordsIn(RecordsOf(root_, tools_, tool_path))) {
    if (note == "descriptors") notes.push_back(record.descriptors);
    if (note == "input" && record.script) notes.push_back(*record.script);
  }
  return notes;
}

namespace {

// The usual changes of the environment under root (a folder, ending in
// "/"), with what conditions ask for, and the display server they need,
// made into display unless it is there.
std::vector<std::string> ChangesFor(std::vector<std::string> changes, const std::string& root,
                                    const StartConditions& conditions,
                                    std::unique_ptr<posix_test::DisplayServer>& display) {
  if (conditions.display_reachable || conditions.display_silent) {
    // In the usual runtime folder, so that the starts of one test take
    // their turns in the same place whether they have a display or not.
    const std::string runtime = root + kRuntimeFolder;
    const posix_test::DisplayReply reply = conditions.display_silent
                                               ? posix_test::DisplayReply::kSilent
                                               : posix_test::DisplayReply::kAnswers;
    if (!display)
      display = std::make_unique<posix_test::DisplayServer>(runtime + "/wayland-0", reply);
    changes.push_back("WAYLAND_DISPLAY=wayland-0");
    changes.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + root + "no-bus");
  }
  changes.insert(changes.end(), conditions.environment.begin(), conditions.environment.end());
  return changes;
}

}  // namespace

ProgramRun Harness::Run(const std::vector<std::string>& arguments, bool answer_yes,
                        const StartConditions& conditions) {
  ForgetToolRuns(root_, tools_.size());
  int terminal = -1;
  const std::vector<std::string> run_under =
      deep_program_dir_ >= 0 ? std::vector<std::string>{} : RunUnder();
  const auto time_limit = run_under.empty() ? kTimeLimit : 6 * kTimeLimit;
  const std::string errors = root_ + "stderr";
  std::unique_ptr<posix_test::DisplayServer> display;
  const pid_t pid = StartProgram(
      program_dir_ + program_file_, video_dir_, arguments, conditions, run_under, deep_program_dir_,
      ProgramEnvironment(ChangesFor(UsualChanges(), root_, conditions, display)), errors,
      &terminal);
  std::function<void()> each_turn;
  if (conditions.signal_once_writing != 0) {
    each_turn = [pid, signal_number = conditions.signal_once_writing, sent = false]() mutable {
      if (!sent && IoCount(pid, "wchar:") >= kWrittenBeforeSignal)
        sent = kill(pid, signal_number) == 0;
    };
  }
  Session session = Converse(terminal, pid, answer_yes, time_limit, each_turn);
  close(terminal);
  session.errors = test_files::Slurp(errors);
  return RunOf(session);
}

ProgramRun Harness::RunWide(const std::vector<std::wstring>&, bool) {
  throw std::logic_error("POSIX programs get their arguments as bytes");
}

std::vector<ProgramRun> Harness::RunTogether(const std::vector<std::string>& arguments, int count) {
  return RunStarts(std::vector<Start>(static_cast<std::size_t>(count), Start{arguments}));
}

std::vector<ProgramRun> Harness::RunStarts(const std::vector<Start>& starts) {
  ForgetToolRuns(root_, tools_.size());
  const auto began = std::chrono::steady_clock::now();
  const auto deadline = began + kTimeLimit;
  std::vector<int> outputs(starts.size(), -1);
  std::vector<pid_t> pids(starts.size(), -1);
  std::vector<bool> killed(starts.size(), false);
  std::vector<Session> sessions(starts.size());
  std::vector<std::thread> conversations;
  const auto has_run = [&](const std::string& tool) {
    return tool.empty() || !RunsOf(tool).empty();
  };
  // Each start as soon as its tool has run; each kill as soon as its
  // tool has run; every start goes before any later one. The starts that
  // ask for a display share one.
  std::unique_ptr<posix_test::DisplayServer> display;
  std::size_t next = 0;
  while (true) {
    for (std::size_t i = 0; i < next; ++i) {
      if (!killed[i] && !starts[i].killed_once_run_of.empty() &&
          has_run(starts[i].killed_once_run_of))
        killed[i] = kill(pids[i], SIGKILL) == 0;
    }
    if (next < starts.size() &&
        (has_run(starts[next].after_run_of) || std::chrono::steady_clock::now() > deadline)) {
      StartConditions conditions = starts[next].conditions;
      conditions.without_terminal =
          conditions.without_terminal || !starts[next].killed_once_run_of.empty();
      pids[next] = StartProgram(
          program_dir_ + program_file_, video_dir_, starts[next].arguments, conditions, {}, -1,
          ProgramEnvironment(ChangesFor(UsualChanges(), root_, conditions, display)),
          root_ + "stderr-" + std::to_string(next), &outputs[next]);
      conversations.emplace_back([&, next] {
        sessions[next] = Converse(outputs[next], pids[next], /*answer_yes=*/false, kTimeLimit);
      });
      ++next;
      continue;
    }
    bool kills_due = false;
    for (std::size_t i = 0; i < next; ++i)
      kills_due = kills_due || (!killed[i] && !starts[i].killed_once_run_of.empty());
    if (next == starts.size() && (!kills_due || std::chrono::steady_clock::now() > deadline)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<ProgramRun> runs;
  for (std::size_t i = 0; i < conversations.size(); ++i) {
    conversations[i].join();
    close(outputs[i]);
    sessions[i].errors = test_files::Slurp(root_ + "stderr-" + std::to_string(i));
    ProgramRun run = RunOf(sessions[i]);
    if (run.ended)
      run.ended_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(sessions[i].ended_at - began)
              .count();
    runs.push_back(run);
  }
  return runs;
}

}  // namespace e2e
