#include "settings/template_file.h"

#include "settings/builtin_settings.h"
#include "text/line_list.h"
#include "text/text_ops.h"

std::optional<TemplateFile> LoadTemplateFile(System& system, const std::string& path,
                                             const WrapperDirective& directive) {
  if (!system.files.IsExistingFile(path)) return std::nullopt;
  std::optional<std::string> text = ReadFileText(system.files, path);
  // Read to its first NUL, an empty text is one without a line.
  if (!text || text->empty()) return std::nullopt;
  TemplateFile result;
  std::vector<std::size_t> left_out;
  const CaseInsensitiveEquals& equals = system.text.equals_ignoring_case;
  // The directive alone on its line wins over one with a value above it.
  if (const std::optional<FoundLine> whole = FindLineByText(*text, directive.name, equals)) {
    result.avi_wrapper = directive.default_program;
    left_out.push_back(whole->index);
  } else if (const std::optional<FoundLine> named = FindLineByName(*text, directive.name, equals)) {
    result.avi_wrapper = named->Value();
    left_out.push_back(named->index);
  }
  if (const std::optional<FoundLine> indexer =
          FindLineByName(*text, kIndexerDirective, EqualsIgnoringAsciiCase)) {
    result.indexer = std::string(indexer->Value());
    left_out.push_back(indexer->index);
  }
  result.script = ScriptTemplate(std::move(*text), std::move(left_out));
  return result;
}
