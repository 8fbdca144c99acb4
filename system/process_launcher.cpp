// Running and starting programs, written once over the platform's calls.
#include "platform/processes.h"
#include "platform/text_rules.h"
#include "system/real_system.h"
#include "system/tool_lookup.h"
#include "text/command_script_line.h"

namespace {

constexpr char kExpandedReason[] =
    "a command interpreter would expand the % or ! in its path or parameters";

// The parameters of a program that a command interpreter runs, as it is to
// read them: every word in quotes, filled. nullopt, with *why, where the
// program's path or a word holds what it would read otherwise.
std::optional<ToolParameters> ForACommandInterpreter(const std::string& program,
                                                     const ToolParameters& parameters,
                                                     SystemError* why) {
  static const LeadBytes lead_bytes = platform::SystemTextRules().lead_bytes;
  ScriptParameters quoted = CommandScriptParameters(program, parameters, lead_bytes);
  switch (quoted.problem) {
    case ScriptLineProblem::kNone:
      // Filled already, and without a "%" left to fill.
      return ToolParameters{std::move(quoted.text), std::string()};
    case ScriptLineProblem::kExpanded:
      *why = {0, kExpandedReason};
      break;
    case ScriptLineProblem::kUnquotable:
      *why = {0,
              "a command interpreter cannot be given the quote or control character in its "
              "path or parameters"};
      break;
  }
  return std::nullopt;
}

}  // namespace

ProgramEnd RealProcessLauncher::RunAndWait(const std::string& program,
                                           const ToolParameters& parameters) {
  if (!platform::RunGoesThroughACommandInterpreter(program))
    return platform::RunAndWait(program, parameters);
  SystemError why;
  const std::optional<ToolParameters> quoted = ForACommandInterpreter(program, parameters, &why);
  if (!quoted) return ProgramEnd::NotStarted(why);
  return platform::RunAndWait(program, *quoted);
}

ProgramEnd RealProcessLauncher::RunAndWatch(const std::string& program,
                                            const ToolParameters& parameters, bool output,
                                            const platform::OutputWatcher& watcher) {
  if (!platform::RunGoesThroughACommandInterpreter(program))
    return platform::RunAndWatch(program, parameters, output, watcher);
  SystemError why;
  const std::optional<ToolParameters> quoted = ForACommandInterpreter(program, parameters, &why);
  if (!quoted) return ProgramEnd::NotStarted(why);
  return platform::RunAndWatch(program, *quoted, output, watcher);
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
    if (error) *error = {0, kExpandedReason};
    return StartResult::kRefused;
  }
  return platform::StartDetached(*path, parameters, directory, error) ? StartResult::kStarted
                                                                      : StartResult::kNotStarted;
}
