// Starting programs on POSIX systems. Only generic POSIX code lives here.
// Parameter strings are split into words by the program's own command-line
// rule and the program is executed directly, never through a shell.
#include "platform/process_launcher.h"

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
  std::string in_directory = directory.empty() || directory.back() == '/'
                                 ? directory + program
                                 : directory + "/" + program;
  if (IsExecutableFile(in_directory)) return in_directory;
  return FindOnPath(program);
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
  // The tool outlives this program: not its child, in a session of its own.
  return SpawnDetached(resolved, std::move(words), directory);
}
