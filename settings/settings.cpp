#include "settings/settings.h"

#include "settings/parameter_file.h"
#include "settings/template_file.h"
#include "text/line_list.h"
#include "text/text_ops.h"

namespace {

// The first indexing tool present in the program folder, or nullptr.
const IndexingTool* DetectIndexer(FileSystem& files, const std::string& program_dir) {
  for (const IndexingTool& tool : kIndexingTools)
    if (files.IsExistingFile(program_dir + tool.executable)) return &tool;
  return nullptr;
}

// What a new parameter file holds: one line per tool, with its built-in
// parameters.
std::string DefaultParameterText() {
  LineList lines;
  for (const IndexingTool& tool : kIndexingTools)
    lines.Append(std::string(tool.parameter_key) + "=" + tool.builtin_parameters);
  return lines.JoinedText();
}

// The built-in template with the indexer's source line made active, once
// the sample file holds it (directive line included) for the user to start
// a template of their own from.
void UseBuiltInTemplate(Settings& settings, const std::string& sample_path, System& system) {
  LineList lines(kBuiltInTemplate);
  const std::size_t active = static_cast<std::size_t>(
      settings.indexer ? settings.indexer->template_line : kNoIndexerTemplateLine);
  lines.SetLine(active, std::string(lines.LineView(active).substr(1)));
  const std::string sample = lines.JoinedText();
  // A sample that is already right is left alone, so a program folder the
  // user cannot write to serves once it holds one. Only as many bytes as
  // the sample has are read to tell.
  SystemError error;
  if (ReadFilePrefix(system.files, sample_path, sample.size() + 1) != sample &&
      !WriteWholeFile(system.files, sample_path, sample, {}, &error))
    settings.sample_not_written = FileFailure{sample_path, error};
  lines.Delete(lines.Count() - 1);  // the directive line
  settings.script = ScriptTemplate::OfJoinedText(lines.JoinedText());
  settings.avi_wrapper = kDefaultAviWrapper;
}

}  // namespace

std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program,
                               const PathSyntax& paths) {
  std::string path = settings_base + std::string(paths.sample_template_suffix);
  if (!program.file_name.empty() && path == program.dir + program.file_name) path += ".sample";
  return path;
}

Settings LoadSettings(System& system, const ProgramLocation& program) {
  const TextRules& rules = system.text;
  const std::string settings_base =
      program.dir + WithoutExtension(program.file_name, rules.paths, rules.lead_bytes);
  Settings settings;
  settings.indexer = DetectIndexer(system.files, program.dir);
  if (settings.indexer) {
    settings.indexer_parameters = ReadIndexerParameters(
        system, settings_base, settings.indexer->parameter_key, DefaultParameterText());
    if (settings.indexer_parameters.empty())
      settings.indexer_parameters = settings.indexer->builtin_parameters;
  }
  if (std::optional<TemplateFile> file =
          LoadTemplateFile(system, settings_base, {kAviWrapperDirective, kDefaultAviWrapper})) {
    settings.script = std::move(file->script);
    settings.avi_wrapper = std::move(file->avi_wrapper);
  } else {
    UseBuiltInTemplate(settings, SampleTemplatePath(settings_base, program, rules.paths), system);
  }
  return settings;
}
