#include "text/command_script_line.h"

#include <vector>

#include "text/text_ops.h"

namespace {

// What keeps text from reaching cmd.exe as it is. Looked for byte by byte:
// no second half of a double-byte character is one of these bytes in any
// code page Windows has (they are all 0x40 or more).
ScriptLineProblem ProblemOf(std::string_view text, const LeadBytes& lead) {
  ScriptLineProblem problem = ScriptLineProblem::kNone;
  for (const char c : text) {
    if (c == '%' || c == '!') return ScriptLineProblem::kExpanded;
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) problem = ScriptLineProblem::kUnquotable;
  }
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += lead.CharLength(text, i)) last = i;
  if (!text.empty() && last == text.size() - 1 && lead.IsLead(text[last]))
    problem = ScriptLineProblem::kUnquotable;
  return problem;
}

// word in quotes, the backslashes before the closing one doubled.
void AppendQuoted(std::string& out, std::string_view word, const LeadBytes& lead) {
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < word.size(); i += lead.CharLength(word, i))
    backslashes = word[i] == '\\' && lead.CharLength(word, i) == 1 ? backslashes + 1 : 0;
  out += '"';
  out.append(word);
  out.append(backslashes, '\\');
  out += '"';
}

}  // namespace

ScriptParameters CommandScriptParameters(std::string_view path, const ToolParameters& parameters,
                                         const LeadBytes& lead) {
  ScriptParameters result;
  result.problem = ProblemOf(path, lead);
  const std::vector<std::string> words = FilledWordsOf(parameters, lead, lead);
  for (const std::string& word : words) {
    const ScriptLineProblem problem = ProblemOf(word, lead);
    if (problem == ScriptLineProblem::kExpanded ||
        (problem == ScriptLineProblem::kUnquotable && result.problem == ScriptLineProblem::kNone))
      result.problem = problem;
  }
  if (result.problem != ScriptLineProblem::kNone) return result;
  for (const std::string& word : words) {
    if (!result.text.empty()) result.text += ' ';
    AppendQuoted(result.text, word, lead);
  }
  return result;
}
