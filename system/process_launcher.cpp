// Running and starting programs, written once over the platform's calls.
#include "platform/processes.h"
#include "system/real_system.h"
#include "system/tool_lookup.h"

ProgramEnd RealProcessLauncher::RunAndWait(const std::string& program,
                                           const ToolParameters& parameters) {
  return platform::RunAndWait(program, parameters);
}

ProgramEnd RealProcessLauncher::RunAndWatch(const std::string& program,
                                            const ToolParameters& parameters, bool output,
                                            const platform::OutputWatcher& watcher) {
  return platform::RunAndWatch(program, parameters, output, watcher);
}

ProcessLauncher::StartResult RealProcessLauncher::Start(const std::string& program,
                                                        const ToolParameters& parameters,
                                                        const std::string& directory,
                                                        SystemError* error) {
  const std::optional<std::string> path = FindProgram(program, directory, syntax_);
  if (!path) {
    if (error) *error = {0, "no such program beside the program or on the search path"};
    return StartResult::kNotFound;
  }
  // A command interpreter reads the whole line, the program's own path
  // included, and neither a "%" nor a "!" can be escaped for it inside
  // quotes.
  if (platform::MayReachACommandInterpreter(*path) &&
      (*path + FilledParameterText(parameters)).find_first_of("%!") != std::string::npos) {
    if (error)
      *error = {0, "a command interpreter would expand the % or ! in its path or parameters"};
    return StartResult::kRefused;
  }
  return platform::StartDetached(*path, parameters, directory, error) ? StartResult::kStarted
                                                                      : StartResult::kNotStarted;
}
