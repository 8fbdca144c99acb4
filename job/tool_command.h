#pragma once

// What a tool is given: its parameters as the user writes them, "%1"
// filled for each system, quoted or refused where a command interpreter
// would read them.

#include <string>

#include "platform/processes.h"
#include "system/tools.h"
#include "text/command_line.h"
#include "text/text_rules.h"

// The command for the tool at path as starter hands it on: the words of the
// pattern, each filled (POSIX; FilledParameterWords), and the pattern
// filled as one text (Windows; FilledParameterText). A Failure ("start",
// path, the reason) where what the interpreter reads cannot be given to it:
// kCommandInterpreter gets every word in quotes and refuses a path or word
// with a "%", "!", quote or control character (CommandScriptParameters);
// kExpandingShell refuses a "%" or "!" in the path or the text, which
// cannot be escaped for it.
platform::Result<platform::ToolCommand> FilledCommand(const std::string& path,
                                                      const ToolParameters& parameters,
                                                      Starter starter, const LeadBytes& lead);
