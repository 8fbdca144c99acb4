// Program entry on POSIX systems.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "platform/process_setup.h"
#include "platform/text_rules.h"
#include "system/real_system.h"

#ifndef VIDBINDER_VERSION
#error "VIDBINDER_VERSION must give the project's version"
#endif

namespace {

// Answers the options; true when the videos are to be processed, with
// argv then holding the program and the videos only.
bool TakeOptions(std::vector<std::string>& argv, int& exit_code) {
  const Options options = ParseOptions(std::vector<std::string>(argv.begin() + 1, argv.end()));
  switch (options.action) {
    case Options::Action::kRun:
      argv.resize(1);
      argv.insert(argv.end(), options.videos.begin(), options.videos.end());
      return true;
    case Options::Action::kHelp:
      std::fputs(UsageText("vidbinder").c_str(), stdout);
      exit_code = 0;
      return false;
    case Options::Action::kVersion:
      std::puts("vidbinder " VIDBINDER_VERSION);
      exit_code = 0;
      return false;
    case Options::Action::kUsageError:
      std::fprintf(stderr, "vidbinder: %s\nTry 'vidbinder --help' for more information.\n",
                   options.error.c_str());
      // The POSIX convention for a usage error.
      exit_code = 2;
      return false;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  std::vector<std::string> words(argv, argv + argc);
  int exit_code = 0;
  if (!TakeOptions(words, exit_code)) return exit_code;
  std::vector<char*> videos;
  videos.reserve(words.size() + 1);
  for (std::string& word : words) videos.push_back(word.data());
  videos.push_back(nullptr);
  platform::EndQuietlyOnCrash(BeepAfterCrash);
  // The user's locale decides the case-insensitive comparison and the lead
  // bytes of a double-byte character set, both matters of LC_CTYPE only;
  // the other categories are not loaded, which saves start-up time.
  std::setlocale(LC_CTYPE, "");
  const TextRules rules = platform::SystemTextRules();
  RealStartup startup(static_cast<int>(words.size()), videos.data());
  RealFileSystem files(rules);
  RealProcessLauncher processes(rules.paths);
  RealUserInterface ui(rules.paths);
  System system{files, processes, ui, rules};
  return RunProgram(startup, system);
}
