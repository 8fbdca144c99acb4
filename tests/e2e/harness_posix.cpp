// The end-to-end harness on POSIX systems. Only generic POSIX code lives
// here. The program runs under a pseudo-terminal, where its notice and
// question appear as text and its beep as a BEL byte; the stand-in tools
// are shell scripts that record their arguments (NUL-separated, byte-exact)
// and working directory.
#include "tests/e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "platform/posix_util.h"
#include "tests/posix/scratch_folder.h"
#include "tests/text_fixtures.h"

#ifndef VIDBINDER_E2E_PROGRAM
#error "VIDBINDER_E2E_PROGRAM must name the built program"
#endif

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kProgramName[] = "vidbinder";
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

// text in single quotes for the shell.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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
// wrapper missing from the program folder is missing everywhere.
std::vector<std::string> ProgramEnvironment() {
  std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind("PATH=", 0) != 0) environment.push_back(*entry);
  return environment;
}

// What went on at the terminal while the program ran.
struct Session {
  std::string shown;  // everything written to the terminal
  int status = 0;     // the program's wait status
  bool killed = false;
};

// Reads the terminal and answers each prompt until every holder of the
// terminal has closed it (the program and the tools it started and did not
// wait for), or the time limit has passed; then waits for the program.
Session Converse(int terminal, pid_t pid, bool answer_yes, std::chrono::seconds time_limit) {
  Session session;
  bool exited = false;
  int answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  while (true) {
    if (!exited && waitpid(pid, &session.status, WNOHANG) == pid) exited = true;
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 50) > 0) {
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
  while (!exited && waitpid(pid, &session.status, 0) < 0 && errno == EINTR) {
  }
  return session;
}

}  // namespace

Harness::Harness(const std::string& program_folder) {
  root_ = posix_test::MakeScratchFolder("vidbinder-e2e");
  program_dir_ = root_ + program_folder + "/";
  video_dir_ = root_ + "videos/";
  MakeDir(program_dir_);
  MakeDir(video_dir_);
  MakeDir(root_ + "records/");
  // Copied, not linked: the program's folder is where its file really lies.
  fs::copy_file(VIDBINDER_E2E_PROGRAM, program_dir_ + kProgramName);
  fs::permissions(program_dir_ + kProgramName, fs::perms::owner_all, fs::perm_options::add);
}

Harness::~Harness() {
  if (deep_program_dir_ >= 0) {
    close(deep_program_dir_);
    const int program_dir = open(program_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveTreeAt(program_dir, kDeepFolderName.c_str());
    close(program_dir);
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
  return renameat(AT_FDCWD, (program_dir_ + kProgramName).c_str(), dir, kProgramName) == 0;
}

bool Harness::BeepsObservable() { return true; }
bool Harness::ArgumentsMayHoldQuotesAndControlBytes() { return true; }

std::string Harness::SettingsBase() const { return program_dir_ + kProgramName; }
// The program's own file has no extension here, so the sample gets one.
std::string Harness::SamplePath() const { return SettingsBase() + ".sample"; }

void Harness::AddTool(const std::string& path, ToolEnding ending) {
  const std::string records = root_ + "records/" + std::to_string(tools_.size()) + "/";
  tools_.push_back(path);
  MakeDir(records);
  const std::string end = ending.crashes ? "ulimit -c 0; kill -s SEGV $$"
                                         : "exit " + std::to_string(ending.exit_code);
  WriteFile(path,
            "#!/bin/sh\n"
            "run=" + ShellQuoted(records) + "$$\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$run.args\"\n"
            "pwd -P > \"$run.cwd\"\n" +
            end + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

void Harness::AddBrokenTool(const std::string& path) const {
  WriteFile(path, "this is not a program\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

std::vector<ToolRun> Harness::RunsOf(const std::string& tool_path) const {
  const auto tool = std::find(tools_.rbegin(), tools_.rend(), tool_path);
  if (tool == tools_.rend()) throw std::logic_error("no stand-in at " + tool_path);
  const std::string records =
      root_ + "records/" + std::to_string(tools_.rend() - tool - 1) + "/";
  std::vector<ToolRun> runs;
  for (const std::string& name : Names(records)) {
    if (fs::path(name).extension() != ".args") continue;
    const std::string run = records + fs::path(name).stem().string();
    std::string cwd = ReadFile(run + ".cwd").value_or("");
    if (!cwd.empty() && cwd.back() == '\n') cwd.pop_back();
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    runs.push_back({SplitAtNul(ReadFile(run + ".args").value_or("")), cwd});
  }
  return runs;
}

ProgramRun Harness::Run(const std::vector<std::string>& arguments, bool answer_yes) {
  for (std::size_t i = 0; i < tools_.size(); ++i) {
    fs::remove_all(root_ + "records/" + std::to_string(i));
    MakeDir(root_ + "records/" + std::to_string(i));
  }
  const std::vector<std::string> run_under =
      deep_program_dir_ >= 0 ? std::vector<std::string>{} : RunUnder();
  std::vector<std::string> argv_strings = run_under;
  argv_strings.push_back(program_dir_ + kProgramName);
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  const auto time_limit = run_under.empty() ? kTimeLimit : 6 * kTimeLimit;
  std::vector<std::string> environment = ProgramEnvironment();
  std::vector<char*> argv = ArgvOf(argv_strings);
  std::vector<char*> envp = ArgvOf(environment);

  // Raw mode: output arrives byte for byte, nothing is echoed.
  termios mode{};
  cfmakeraw(&mode);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, &mode, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (chdir(video_dir_.c_str()) == 0) {
      if (deep_program_dir_ >= 0)  // a path that long cannot be named in one call
        execveat(deep_program_dir_, kProgramName, argv.data(), envp.data(), 0);
      else
        execve(argv[0], argv.data(), envp.data());
    }
    _exit(127);
  }

  const Session session = Converse(terminal, pid, answer_yes, time_limit);
  close(terminal);

  ProgramRun run;
  run.ended = !session.killed && WIFEXITED(session.status);
  run.exit_code = WIFEXITED(session.status) ? WEXITSTATUS(session.status) : -1;
  std::string shown = session.shown;
  run.beeps = static_cast<int>(std::count(shown.begin(), shown.end(), '\a'));
  shown.erase(std::remove(shown.begin(), shown.end(), '\a'), shown.end());
  run.boxes = BoxesIn(shown);
  return run;
}

}  // namespace e2e
