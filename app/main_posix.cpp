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
#include "settings/settings.h"
#include "system/tools.h"
#include "system/user_interface.h"
#include "text/shown_line.h"
#include "text/text_ops.h"
#include "text/wording.h"

#ifndef VIDBINDER_VERSION
#error "VIDBINDER_VERSION must give the project's version"
#endif

namespace {

// The log's path as the user reads it: the home folder as "~".
std::string ShownLogPath(const std::string& folder) {
  std::string path = folder + "/" + kEventLogName;
  const std::string home = ExactEnvironmentValue("HOME").value_or("");
  if (home.size() > 1 && path.rfind(home + "/", 0) == 0) return "~" + path.substr(home.size());
  return path;
}

// What --help says of this program here.
UsageFacts FactsOfThisProgram(const TextRules& rules, const std::optional<std::string>& log) {
  const ProgramLocation program =
      LocateProgram(platform::OwnProgramPath().value_or(""), rules.paths, rules.lead_bytes);
  UsageFacts facts;
  facts.program = "vidbinder";
  facts.folder = platform::ExactOf(program.dir);
  facts.settings =
      platform::ExactOf(program.file_name.empty()
                            ? facts.program
                            : WithoutExtension(program.file_name, rules.paths, rules.lead_bytes));
  const std::string sample = SampleTemplatePath(program.dir + facts.settings, program, rules.paths);
  facts.sample_file = platform::ExactOf(sample.substr(program.dir.size()));
  if (log) facts.log = ShownLogPath(*log);
  return facts;
}

// Answers an option that is not a run; the exit code. The own words as
// the terminal spells them.
int Answer(const Options& options, const TextRules& rules, const std::optional<std::string>& log) {
  switch (options.action) {
    case Options::Action::kRun:
      break;
    case Options::Action::kHelp:
      std::fputs(Spelled(UsageText(FactsOfThisProgram(rules, log)), rules.diagnostics).c_str(),
                 stdout);
      break;
    case Options::Action::kVersion:
      std::puts("vidbinder " VIDBINDER_VERSION);
      break;
    case Options::Action::kUsageError:
      std::fprintf(stderr, "vidbinder: %s\nHilfe: vidbinder --help\n",
                   Spelled(options.error, rules.diagnostics).c_str());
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
  const std::optional<std::string> log_folder = PosixEventLogFolder(ExactEnvironmentValue);
  if (options.action != Options::Action::kRun) return Answer(options, rules, log_folder);
  platform::EndQuietlyOnCrash(BeepAfterCrash);
  const Startup startup{std::move(options.videos), platform::OwnProgramPath(),
                        platform::FullPathOf};
  FileSystem files(rules);
  Tools tools(rules.paths);
  RealEventLog log(log_folder);
  const std::optional<std::string> turns_place = PosixTurnsPlace(
      ExactEnvironmentValue,
      [&files](const std::string& folder) { return files.IsPrivateFolder(folder); });
  if (const std::optional<platform::Failure>& refused = log.AnotherUsersFolder()) {
    // Said once, here: turns kept beside the log are refused with it, and
    // their failure would go only to the log.
    const bool beside = turns_place && turns_place->rfind(*log_folder + "/", 0) == 0;
    const Wording w(rules.diagnostics);
    platform::WriteDiagnostic(
        ControlsEscaped(w(beside ? "vidbinder: kein Protokoll und keine Reihenfolge: "
                                 : "vidbinder: kein Protokoll: ") +
                            WordsFor(refused->reason, {}, w),
                        rules.c1_controls));
  }
  // The start's notice tells where to read more, where there is a log.
  NoticeLimits limits;
  if (log_folder && !log.AnotherUsersFolder()) limits.details = ShownLogPath(*log_folder);
  RealUserInterface ui(rules.paths, limits);
  const std::unique_ptr<Turns> turns = SystemTurns(turns_place, log);
  // Beside the log, where the log may be: never in another user's folder.
  KeptIndexes kept(files, log,
                   log.AnotherUsersFolder() ? std::nullopt : KeptIndexesPath(log_folder, '/'));
  System system{files, tools, ui, rules, log, *turns, kept};
  JobChoices choices;
  choices.reindex = options.reindex;
  return RunProgram(startup, system, choices);
}
