#include "job/run_job.h"

#include <cstdint>

#include "job/indexing_tools.h"
#include "job/start_tool.h"
#include "settings/parameter_file.h"
#include "settings/template_file.h"
#include "text/filled_lines.h"
#include "text/line_list.h"
#include "text/text_ops.h"

namespace {

constexpr char kScriptInputCaption[] = "Vidbinder: AVS Datei";
constexpr char kScriptInputQuestion[] = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
constexpr char kWrapScriptPattern[] = "-i \"%1\" -v \"%1.avi\"";
constexpr char kWrapVideoPattern[] = "-i \"%1.avs\" -v \"%1.avi\"";

// The first indexing tool present in the program folder, or nullptr.
const IndexingTool* DetectIndexer(FileSystem& files, const std::string& program_dir) {
  for (const IndexingTool& tool : kIndexingTools)
    if (files.IsExistingFile(program_dir + tool.executable)) return &tool;
  return nullptr;
}

// The lines a new parameter file gets: one per tool, with its built-in
// parameters.
LineList DefaultParameterLines() {
  LineList lines;
  for (const IndexingTool& tool : kIndexingTools)
    lines.Append(std::string(tool.parameter_key) + "=" + tool.builtin_parameters);
  return lines;
}

// The indexer's parameters with "%1" replaced: from the parameter file, or
// the tool's built-in ones where the file gives none.
std::string IndexerParameters(const IndexingTool& tool, const std::string& settings_base,
                              const std::string& video_path, System& system) {
  std::string parameters =
      ReadIndexerParameters(system, settings_base, tool.parameter_key, DefaultParameterLines());
  if (parameters.empty()) parameters = tool.builtin_parameters;
  return FillPlaceholder(parameters, video_path, system.text.lead_bytes);
}

// The script from the built-in template, with the indexer's source line
// made active, once sample_path holds the template (directive line
// included). nullopt when the sample could not be written: the job must end
// then.
std::optional<ScriptTemplate> BuiltInScript(const IndexingTool* tool,
                                            const std::string& sample_path, System& system) {
  LineList lines(kBuiltInTemplate);
  const std::size_t active =
      static_cast<std::size_t>(tool ? tool->template_line : kNoIndexerTemplateLine);
  lines.SetLine(active, std::string(lines.LineView(active).substr(1)));
  const std::string sample = lines.JoinedText();
  // A sample that is already right is left alone, so a program folder the
  // user cannot write to serves once it holds one.
  if (system.files.ReadWholeFile(sample_path) != sample &&
      !system.files.WriteWholeFile(sample_path, sample))
    return std::nullopt;
  lines.Delete(lines.Count() - 1);  // the directive line
  ScriptTemplate script;
  script.text = WholeText(lines.JoinedText());
  script.avi_maker = kDefaultAviMaker;
  return script;
}

}  // namespace

std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program,
                               const PathSyntax& paths) {
  std::string path = settings_base + std::string(paths.sample_template_suffix);
  if (!program.file_name.empty() && path == program.dir + program.file_name) path += ".sample";
  return path;
}

void RunJob(const std::string& video_path, const ProgramLocation& program, System& system) {
  const TextRules& rules = system.text;
  const std::string settings_base =
      program.dir + WithoutExtension(program.file_name, rules.paths, rules.lead_bytes);
  const IndexingTool* tool = DetectIndexer(system.files, program.dir);
  const std::string indexer_parameters =
      tool ? IndexerParameters(*tool, settings_base, video_path, system) : std::string();

  std::optional<ScriptTemplate> script =
      LoadTemplateFile(system, settings_base, {kAviMakerDirective, kDefaultAviMaker});
  if (!script) {
    script = BuiltInScript(tool, SampleTemplatePath(settings_base, program, rules.paths), system);
    if (!script) {
      system.ui.DefaultBeep();
      return;
    }
  }
  const std::string avi_maker = script->avi_maker;

  if (!avi_maker.empty() &&
      EqualsIgnoringAsciiCase(ExtensionOf(video_path, rules.paths, rules.lead_bytes), ".avs") &&
      system.ui.AskYesNo(kScriptInputCaption, kScriptInputQuestion)) {
    if (!StartTool(system, program, avi_maker, kWrapScriptPattern, video_path))
      system.ui.DefaultBeep();
    return;
  }

  // "%1" is filled as the script goes into its file, block by block.
  const auto filled_script = [&](const BytesSink& put) {
    return PutFilledText(script->text, video_path, rules.lead_bytes, put);
  };
  if (!system.files.WriteWholeFileFrom(video_path + ".avs", filled_script)) {
    system.ui.DefaultBeep();
    return;
  }
  script.reset();  // the template file is not kept open while the tools run

  std::int32_t result = 0;
  if (tool)
    result = system.processes.RunAndWait(program.dir + tool->executable, indexer_parameters);
  if (result < 0) {
    system.ui.DefaultBeep();
    return;
  }
  if (!avi_maker.empty()) StartTool(system, program, avi_maker, kWrapVideoPattern, video_path);
}
