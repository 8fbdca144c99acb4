#include "settings/template_file.h"

#include <cstddef>
#include <memory>

#include "text/line_list.h"

namespace {

// Where the directive stands in a template.
struct DirectiveLine {
  std::size_t lines_read = 0;  // all of them, or up to the directive where it is whole
  std::optional<std::size_t> index;
  bool whole = false;  // the line is the name alone
  std::string value;   // after its "=" otherwise
};

// Splits the whole file into lines for split; false when it could not be
// read or split's sink stopped.
bool SplitFile(FileReader& file, LineSplitter& split) {
  return file.ReadFromStart([&split](std::string_view block) { return split.Put(block); }) &&
         split.Put(std::string_view(), /*last=*/true);
}

// The directive line: the first whose whole text is the directive's name,
// else the first whose name is. One pass over the lines for both searches,
// which ends at a whole one. nullopt when the file could not be read.
std::optional<DirectiveLine> FindDirectiveLine(FileReader& file, std::string_view name,
                                               const CaseInsensitiveEquals& equals) {
  DirectiveLine found;
  std::string_view line_name;
  LineSplitter split([&](std::string_view line) {
    const std::size_t i = found.lines_read++;
    if (equals(line, name)) {
      found.index = i;
      found.whole = true;
      return false;
    }
    if (!found.index && NameOfLine(line, line_name) && equals(line_name, name)) {
      found.index = i;
      found.value = std::string(line.substr(line_name.size() + 1));
    }
    return true;
  });
  if (!SplitFile(file, split) && !found.whole) return std::nullopt;
  return found;
}

}  // namespace

std::optional<ScriptTemplate> LoadTemplateFile(System& system, const std::string& settings_base,
                                               const WrapperDirective& directive) {
  const std::string path = settings_base + ".txt";
  if (!system.files.IsExistingFile(path)) return std::nullopt;
  std::shared_ptr<FileReader> file = system.files.OpenForReading(path);
  if (!file) return std::nullopt;
  const std::optional<DirectiveLine> found =
      FindDirectiveLine(*file, directive.name, system.text.equals_ignoring_case);
  if (!found || found->lines_read == 0) return std::nullopt;

  ScriptTemplate result;
  if (found->index)
    result.avi_maker = found->whole ? std::string(directive.default_program) : found->value;
  // The script's lines: the file read again, the directive line left out.
  const std::optional<std::size_t> skipped = found->index;
  result.lines = [file, skipped](const LineSink& each_line) {
    std::size_t i = 0;
    LineSplitter split([&](std::string_view line) { return i++ == skipped || each_line(line); });
    return SplitFile(*file, split);
  };
  return result;
}
