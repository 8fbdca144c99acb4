#include "job/process_video.h"

#include "text/text_ops.h"

namespace {

using platform::ProgramEnd;

constexpr char kScriptInputCaption[] = "Vidbinder: AVS Datei";
constexpr char kScriptInputQuestion[] = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
constexpr char kWrapScriptPattern[] = "-i \"%1\" -v \"%1.avi\"";
constexpr char kWrapVideoPattern[] = "-i \"%1.avs\" -v \"%1.avi\"";

JobOutcome Outcome(JobOutcome::Kind kind, std::string path = std::string(),
                   SystemError error = {}) {
  JobOutcome outcome;
  outcome.kind = kind;
  outcome.path = std::move(path);
  outcome.error = std::move(error);
  return outcome;
}

// Starts the AVI wrapper on the video's pattern, minimised, in the program
// folder.
ProcessLauncher::StartResult StartAviWrapper(const Settings& settings,
                                             const ProgramLocation& program,
                                             const std::string& pattern,
                                             const std::string& video_path, System& system,
                                             SystemError* error) {
  const std::string parameters = FillPlaceholder(pattern, video_path, system.text.lead_bytes);
  return system.processes.Start(settings.avi_wrapper, parameters, program.dir, error);
}

}  // namespace

JobOutcome ProcessVideo(const Settings& settings, const ProgramLocation& program,
                        const std::string& video_path, System& system) {
  using Kind = JobOutcome::Kind;
  using StartResult = ProcessLauncher::StartResult;
  const TextRules& rules = system.text;
  if (settings.sample_not_written)
    return Outcome(Kind::kSampleNotWritten, settings.sample_not_written->path,
                   settings.sample_not_written->error);

  if (!settings.avi_wrapper.empty() &&
      EqualsIgnoringAsciiCase(ExtensionOf(video_path, rules.paths, rules.lead_bytes), ".avs") &&
      system.ui.AskYesNo(kScriptInputCaption, kScriptInputQuestion)) {
    SystemError error;
    switch (StartAviWrapper(settings, program, kWrapScriptPattern, video_path, system, &error)) {
      case StartResult::kStarted:
        return Outcome(Kind::kScriptWrapped);
      case StartResult::kRefused:
        return Outcome(Kind::kWrapperRefused, settings.avi_wrapper, error);
      case StartResult::kNotStarted:
        break;
    }
    return Outcome(Kind::kWrapperNotStarted, settings.avi_wrapper, error);
  }

  // "%1" is filled as the script goes into its file, block by block.
  const std::string script_path = video_path + ".avs";
  SystemError error;
  const auto filled_script = [&](const BytesSink& put) {
    return settings.script.PutFilled(video_path, rules.lead_bytes, put);
  };
  if (!system.files.WriteFile(script_path, filled_script, {}, &error))
    return Outcome(Kind::kScriptNotWritten, script_path, error);

  if (settings.indexer) {
    const std::string indexer = program.dir + settings.indexer->executable;
    const ProgramEnd end = system.processes.RunAndWait(
        indexer, FillPlaceholder(settings.indexer_parameters, video_path, rules.lead_bytes));
    // Any exit code that is not negative lets the AVI wrapper start.
    if (end.kind != ProgramEnd::Kind::kExited || end.code < 0) {
      JobOutcome outcome =
          Outcome(end.kind == ProgramEnd::Kind::kNotStarted ? Kind::kIndexerNotStarted
                                                            : Kind::kIndexerFailed,
                  indexer, end.error);
      outcome.indexer_end = end;
      return outcome;
    }
  }
  if (settings.avi_wrapper.empty()) return Outcome(Kind::kDone);
  // A wrapper that is not there is silent; one that cannot be given the
  // video's name as it is is refused.
  if (StartAviWrapper(settings, program, kWrapVideoPattern, video_path, system, &error) ==
      StartResult::kRefused)
    return Outcome(Kind::kWrapperRefused, settings.avi_wrapper, error);
  return Outcome(Kind::kDone);
}
