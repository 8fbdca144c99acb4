#include "settings/template_file.h"

#include "text/text_ops.h"

std::optional<ScriptTemplate> LoadTemplateFile(System& system, const std::string& settings_base,
                                               const std::string& video_path,
                                               const WrapperDirective& directive) {
  const std::string path = settings_base + ".txt";
  if (!system.files.IsExistingFile(path)) return std::nullopt;
  const std::optional<std::string> bytes = system.files.ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  LineList lines(*bytes);
  if (lines.Count() == 0) return std::nullopt;

  const CaseInsensitiveEquals& equals = system.text.equals_ignoring_case;
  ScriptTemplate result;
  int line = lines.FindText(directive.name, equals);
  if (line >= 0) {
    result.avi_maker = directive.default_program;
  } else {
    line = lines.FindName(directive.name, equals);
    if (line >= 0) result.avi_maker = lines.ValueOf(static_cast<std::size_t>(line));
  }
  if (line >= 0) lines.Delete(static_cast<std::size_t>(line));

  result.script.SetText(FillPlaceholder(lines.JoinedText(), video_path, system.text.lead_bytes));
  return result;
}
