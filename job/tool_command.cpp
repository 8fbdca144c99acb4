#include "job/tool_command.h"

#include "text/command_script_line.h"

namespace {

constexpr char kExpandedReason[] =
    "der Befehlsinterpreter würde % oder ! in Pfad oder Parametern ersetzen";
constexpr char kUnquotableReason[] =
    "dem Befehlsinterpreter lässt sich das Anführungs- oder Steuerzeichen in Pfad oder "
    "Parametern nicht übergeben";

}  // namespace

platform::Result<platform::ToolCommand> FilledCommand(const std::string& path,
                                                      const ToolParameters& parameters,
                                                      Starter starter, const LeadBytes& lead) {
  platform::ToolCommand command;
  command.words = FilledParameterWords(parameters, lead);
  command.parameter_text = FilledParameterText(parameters, lead);
  switch (starter) {
    case Starter::kDirect:
      break;
    case Starter::kExpandingShell:
      // It reads the whole line, the tool's own path included.
      if ((path + command.parameter_text).find_first_of("%!") != std::string::npos)
        return platform::Failure{"start", path, {0, kExpandedReason}};
      break;
    case Starter::kCommandInterpreter: {
      ScriptParameters quoted = CommandScriptParameters(path, parameters, lead);
      if (quoted.problem == ScriptLineProblem::kExpanded)
        return platform::Failure{"start", path, {0, kExpandedReason}};
      if (quoted.problem == ScriptLineProblem::kUnquotable)
        return platform::Failure{"start", path, {0, kUnquotableReason}};
      command.parameter_text = std::move(quoted.text);
      break;
    }
  }
  return command;
}
