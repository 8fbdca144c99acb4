#pragma once

// A command script's parameters as cmd.exe is to read them. cmd.exe runs a
// .bat or .cmd from its own command line, "<script>" <parameters>, which it
// reads as commands: outside quotes "&", "|", "<", ">", "^", "(" and ")"
// join, redirect, escape or group commands, a quote toggles quoting (no
// escape ends that), and "%NAME%" (with delayed expansion "!NAME!") is
// expanded everywhere, inside quotes too. So each word goes to the script in
// quotes, and what no quotes can hold is refused.

#include <string>
#include <string_view>

#include "text/command_line.h"
#include "text/text_rules.h"

// Why a command script cannot be given its path and parameters.
enum class ScriptLineProblem {
  kNone,
  kExpanded,    // a "%" or "!", which cmd.exe would expand
  kUnquotable,  // a quote, a control byte, or a lone lead byte at the end
};

struct ScriptParameters {
  // The words, each in double quotes, one blank between them: -i "%1" with
  // %1 = C:\v\a&b.mkv gives "-i" "C:\v\a&b.mkv". Empty where refused.
  std::string text;
  ScriptLineProblem problem = ScriptLineProblem::kNone;
};

// The parameters of the script at path as quoted words: the pattern split
// as a POSIX tool's is (FilledWordsOf: quotes and "[...]" group and quotes
// are dropped, empty words left out), "%1" (and a video's parts) filled into
// each word after the split. The backslashes that end a word are doubled, so that a
// program the script hands its words on to reads them as they are by the C
// run-time's rule ("C:\out\" becomes "C:\out\\"). Refused (problem set,
// kExpanded before kUnquotable) where the path or a word holds a "%" or a
// "!", a double quote or a control byte (0x00-0x1F: a line break ends
// the command inside quotes too, and no file name holds one), or where either ends in a lead byte
// alone, which would take the closing quote as its second half.
ScriptParameters CommandScriptParameters(std::string_view path, const ToolParameters& parameters,
                                         const LeadBytes& lead);
