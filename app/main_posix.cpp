// Program entry on POSIX systems.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/failure_reason.h"
#include "app/options.h"
#include "app/program.h"
#include "platform/messages.h"
#include "platform/process_context.h"
#include "platform/text_rules.h"
#include "system/tools.h"
#include "system/user_interface.h"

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
  const Startup startup{std::move(options.videos), platform::OwnProgramPath(),
                        platform::FullPathOf};
  FileSystem files(rules);
  Tools tools(rules.paths);
  RealUserInterface ui(rules.paths);
  const std::optional<std::string> log_folder = PosixEventLogFolder(ExactEnvironmentValue);
  RealEventLog log(log_folder);
  const std::optional<std::string> turns_place = PosixTurnsPlace(
      ExactEnvironmentValue,
      [&files](const std::string& folder) { return files.IsPrivateFolder(folder); });
  if (const std::optional<platform::Failure>& refused = log.AnotherUsersFolder()) {
    // Said once, here: turns kept beside the log are refused with it, and
    // their failure would go only to the log.
    const bool beside = turns_place && turns_place->rfind(*log_folder + "/", 0) == 0;
    const std::string what = std::string(beside ? "no log and no turns: " : "no log: ") +
                             platform::DescribeSystemError(refused->reason);
    platform::WriteDiagnostic(FailureLine("vidbinder", "", what, rules.c1_controls));
  }
  const std::unique_ptr<Turns> turns = SystemTurns(turns_place, log);
  // Beside the log, where the log may be: never in another user's folder.
  KeptIndexes kept(files, log,
                   log.AnotherUsersFolder() ? std::nullopt : KeptIndexesPath(log_folder, '/'));
  System system{files, tools, ui, rules, log, *turns, kept};
  JobChoices choices;
  choices.reindex = options.reindex;
  return RunProgram(startup, system, choices);
}
