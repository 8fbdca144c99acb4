#include "settings/template_file.h"

#include <cstddef>

#include "text/line_list.h"
#include "text/line_splitter.h"

namespace {

// Where the directive stands in a template's text.
struct DirectiveLine {
  std::size_t lines = 0;
  std::optional<std::size_t> index;
  bool whole = false;  // the line is the name alone
  std::string value;   // after its "=" otherwise
  // Where the text is its own joined text (every line ended by CR LF): the
  // bytes of the directive line and its break.
  std::size_t start = 0;
  std::size_t size = 0;
  bool joined_as_is = false;
};

// The directive line: the first whose whole text is the directive's name,
// else the first whose name is; one pass over the lines for both searches.
DirectiveLine FindDirectiveLine(std::string_view text, std::string_view name,
                                const CaseInsensitiveEquals& equals) {
  DirectiveLine found;
  std::size_t offset = 0;  // of the line, where every line before it ends in CR LF
  std::string_view line_name;
  LineSplitter split([&](std::string_view line) {
    const std::size_t i = found.lines++;
    if (!found.whole) {
      if (equals(line, name)) {
        found.index = i;
        found.whole = true;
      } else if (!found.index && NameOfLine(line, line_name) && equals(line_name, name)) {
        found.index = i;
        found.value = std::string(line.substr(line_name.size() + 1));
      }
      if (found.index == i) {
        found.start = offset;
        found.size = line.size() + 2;
      }
    }
    offset += line.size() + 2;
    return true;
  });
  split.Put(text, /*last=*/true);
  found.joined_as_is = split.JoinedAsIs();
  return found;
}

}  // namespace

std::optional<TemplateFile> LoadTemplateFile(System& system, const std::string& settings_base,
                                             const WrapperDirective& directive) {
  const std::string path = settings_base + ".txt";
  if (!system.files.IsExistingFile(path)) return std::nullopt;
  const std::shared_ptr<const FileText> text = ReadFileText(system.files, path);
  if (!text) return std::nullopt;
  const DirectiveLine found =
      FindDirectiveLine(text->view(), directive.name, system.text.equals_ignoring_case);
  if (found.lines == 0) return std::nullopt;

  TemplateFile result;
  if (found.index)
    result.avi_wrapper = found.whole ? std::string(directive.default_program) : found.value;
  result.script = ScriptTemplate::OfFileText(text, text->view(), found.index, found.joined_as_is,
                                             found.start, found.size);
  return result;
}
