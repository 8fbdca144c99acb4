#include "settings/template_file.h"

namespace {

// The directive line: the first whose whole text is the directive's name,
// else the first whose name is; -1 when there is neither. One pass over the
// lines for both searches (a large template is read once, not twice).
int FindDirectiveLine(const LineList& lines, std::string_view name,
                      const CaseInsensitiveEquals& equals, bool& whole) {
  int named = -1;
  std::string_view line_name;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    const std::string_view line = lines.LineView(i);
    if (equals(line, name)) {
      whole = true;
      return static_cast<int>(i);
    }
    if (named < 0 && NameOfLine(line, line_name) && equals(line_name, name))
      named = static_cast<int>(i);
  }
  whole = false;
  return named;
}

}  // namespace

std::optional<ScriptTemplate> LoadTemplateFile(System& system, const std::string& settings_base,
                                               const WrapperDirective& directive) {
  const std::string path = settings_base + ".txt";
  if (!system.files.IsExistingFile(path)) return std::nullopt;
  std::optional<std::string> bytes = system.files.ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  ScriptTemplate result;
  result.lines.TakeText(std::move(*bytes));
  if (result.lines.Count() == 0) return std::nullopt;

  bool whole = false;
  const int line =
      FindDirectiveLine(result.lines, directive.name, system.text.equals_ignoring_case, whole);
  if (line >= 0) {
    const std::size_t index = static_cast<std::size_t>(line);
    result.avi_maker = whole ? std::string(directive.default_program) : result.lines.ValueOf(index);
    result.lines.Delete(index);
  }
  return result;
}
