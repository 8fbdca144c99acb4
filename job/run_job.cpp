#include "job/run_job.h"

#include <cstdint>

#include "job/indexing_tools.h"
#include "launch/start_tool.h"
#include "settings/parameter_file.h"
#include "settings/template_file.h"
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

// Fills work with the script from the built-in template and writes the
// sample template. False when that failed; the job must end then.
bool PrepareBuiltInScript(const IndexingTool* tool, const std::string& sample_path,
                          const std::string& video_path, System& system, LineList& work) {
  work.SetText(kBuiltInTemplate);
  const int active = tool ? tool->template_line : kNoIndexerTemplateLine;
  work.SetLine(active, work.Line(active).substr(1));
  try {
    work.WriteFile(system.files, sample_path);
    work.Delete(work.Count() - 1);
    work.SetText(FillPlaceholder(work.JoinedText(), video_path, system.text.lead_bytes));
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program) {
  if (!program.file_name.empty() && settings_base == program.dir + program.file_name)
    return settings_base + ".sample";
  return settings_base;
}

void RunJob(const std::string& video_path, const ProgramLocation& program, System& system) {
  const TextRules& rules = system.text;
  std::string avi_maker;
  std::string indexer_parameters;
  const std::string settings_base =
      program.dir + WithoutExtension(program.file_name, rules.paths, rules.lead_bytes);
  const IndexingTool* tool = DetectIndexer(system.files, program.dir);
  LineList work;

  if (tool) {
    indexer_parameters = ReadIndexerParameters(system, settings_base, *tool, work);
    if (indexer_parameters.empty()) indexer_parameters = tool->builtin_parameters;
    indexer_parameters = FillPlaceholder(indexer_parameters, video_path, rules.lead_bytes);
    work.Clear();
  }

  if (!LoadTemplateFile(system, settings_base, video_path, work, &avi_maker)) {
    avi_maker = kDefaultAviMaker;
    if (!PrepareBuiltInScript(tool, SampleTemplatePath(settings_base, program), video_path,
                              system, work)) {
      system.ui.DefaultBeep();
      return;
    }
  }

  if (!avi_maker.empty() &&
      EqualsIgnoringAsciiCase(ExtensionOf(video_path, rules.paths, rules.lead_bytes), ".avs") &&
      system.ui.AskYesNo(kScriptInputCaption, kScriptInputQuestion)) {
    if (!StartTool(system, program, avi_maker, kWrapScriptPattern, video_path))
      system.ui.DefaultBeep();
    return;
  }

  work.WriteFile(system.files, video_path + ".avs");

  std::int32_t result = 0;
  if (tool) {
    result = system.processes.RunAndWait("\"" + program.dir + tool->executable + "\" " +
                                         indexer_parameters);
  }
  if (result < 0) {
    system.ui.DefaultBeep();
    return;
  }
  if (!avi_maker.empty()) StartTool(system, program, avi_maker, kWrapVideoPattern, video_path);
}
