// Program entry on POSIX systems.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "platform/process_context.h"
#include "platform/process_setup.h"
#include "platform/text_rules.h"
#include "system/real_system.h"

#ifndef VIDBINDER_VERSION
#error "VIDBINDER_VERSION must give the project's version"
#endif

namespace {

// Answers an option that is not a run; the exit code.
int Answer(const Options& options) {
  switch (options.action) {
    case Options::Action::kRun:
      break;
    case Options::Action::kHelp:
      std::fputs(UsageText("vidbinder").c_str(), stdout);
      break;
    case Options::Action::kVersion:
      std::puts("vidbinder " VIDBINDER_VERSION);
      break;
    case Options::Action::kUsageError:
      std::fprintf(stderr, "vidbinder: %s\nTry 'vidbinder --help' for more information.\n",
                   options.error.c_str());
      // The POSIX convention for a usage error.
      return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  // The user's locale decides the case-insensitive comparison, the lead
  // bytes of a double-byte character set and which bytes are controls, all
  // matters of LC_CTYPE only; the other categories are not loaded, which
  // saves start-up time.
  std::setlocale(LC_CTYPE, "");
  const TextRules rules = platform::SystemTextRules();
  Options options = ParseOptions(platform::ProgramArguments(argc, argv), rules.c1_controls);
  if (options.action != Options::Action::kRun) return Answer(options);
  platform::EndQuietlyOnCrash(BeepAfterCrash);
  RealStartup startup(std::move(options.videos));
  RealFileSystem files(rules);
  RealProcessLauncher processes(rules.paths);
  RealUserInterface ui(rules.paths);
  RealEventLog log(PosixEventLogFolder(ExactEnvironmentValue));
  RealTurns turns(PosixTurnsPlace(ExactEnvironmentValue), log);
  System system{files, processes, ui, rules, log, turns};
  return RunProgram(startup, system);
}
