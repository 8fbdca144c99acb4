// Starting programs on POSIX systems. Only generic POSIX code lives here.
// Parameter strings are split into words by the program's own command-line
// rule and the program is executed directly, never through a shell.
#include "platform/process_launcher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix_util.h"
#include "text/command_line.h"

namespace {

std::vector<std::string> NonEmptyWords(const std::string& line) {
  std::vector<std::string> words;
  for (std::string& word : SplitCommandLineWords<char>(line))
    if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Where a program name is found: a name with a "/" as it stands (relative
// to the working directory the program gets), a bare name in directory
// first and then on PATH. "" when a bare name is found nowhere.
std::string ResolveProgram(const std::string& program, const std::string& directory) {
  if (program.find('/') != std::string::npos) return program;
  const std::string in_directory =
      directory.empty() || directory.back() == '/' ? directory + program
                                                   : directory + "/" + program;
  if (IsExecutableFile(in_directory)) return in_directory;
  return FindOnPath(program);
}

void ReportErrnoAndExit(int fd) {
  const int error = errno;
  ssize_t ignored = write(fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

std::int32_t RealProcessLauncher::RunAndWait(const std::string& program,
                                             const std::string& parameters) {
  std::vector<std::string> words = NonEmptyWords(parameters);
  words.insert(words.begin(), program);
  return SpawnAndWait(program, std::move(words));
}

bool RealProcessLauncher::OpenMinimised(const std::string& program, const std::string& parameters,
                                        const std::string& directory) {
  if (program.empty()) return false;
  const std::string resolved = ResolveProgram(program, directory);
  if (resolved.empty()) return false;
  std::vector<std::string> words = NonEmptyWords(parameters);
  words.insert(words.begin(), program);
  std::vector<char*> argv = ArgvOf(words);

  // The tool outlives this program: a grandchild in a session of its own.
  // Its exec failure comes back through a close-on-exec pipe; a pipe that
  // closes without data means the exec happened.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    const pid_t grandchild = fork();
    if (grandchild < 0) ReportErrnoAndExit(report[1]);
    if (grandchild > 0) _exit(0);
    setsid();
    if (!directory.empty() && chdir(directory.c_str()) != 0) ReportErrnoAndExit(report[1]);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0) ReportErrnoAndExit(report[1]);
    if (null_fd != STDIN_FILENO) close(null_fd);
    execv(resolved.c_str(), argv.data());
    ReportErrnoAndExit(report[1]);
  }
  close(report[1]);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return got == 0;
}
