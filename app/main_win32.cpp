// Program entry on Windows: a GUI-subsystem program that never opens a
// window of its own, so no console appears either.
#include <windows.h>

#include "app/program.h"
#include "platform/process_context.h"
#include "platform/text_rules.h"
#include "system/tools.h"
#include "system/user_interface.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::EndQuietlyOnCrash(BeepAfterCrash);
  const TextRules rules = platform::SystemTextRules();
  // The arguments come from the system's command line, not from argv.
  const Startup startup{platform::ProgramArguments(0, nullptr), platform::OwnProgramPath(),
                        platform::FullPathOf};
  FileSystem files(rules);
  Tools tools(rules.paths);
  const std::optional<std::string> log_folder = WindowsEventLogFolder(ExactEnvironmentValue);
  // The start's notice tells where to read more, where there is a log: by
  // the name a user types into Explorer.
  NoticeLimits limits;
  if (log_folder) limits.details = std::string("%LOCALAPPDATA%\\Vidbinder\\") + kEventLogName;
  RealUserInterface ui(rules.paths, limits);
  RealEventLog log(log_folder);
  const std::unique_ptr<Turns> turns = SystemTurns(WindowsTurnsPlace(ExactEnvironmentValue), log);
  KeptIndexes kept(files, log, KeptIndexesPath(log_folder, '\\'));
  System system{files, tools, ui, rules, log, *turns, kept};
  return RunProgram(startup, system);
}
