#include "job/process_video.h"

#include <algorithm>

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
ProcessLauncher::StartResult StartAviWrapper(const VideoSettings& settings,
                                             const ProgramLocation& program,
                                             const std::string& pattern,
                                             const std::string& video_path, System& system,
                                             SystemError* error) {
  return system.processes.Start(settings.avi_wrapper, {pattern, video_path}, program.dir, error);
}

// Whether the indexer's end lets the AVI wrapper start: an exit code the
// parameter file lists as a success, or, without a list, any that is not
// negative.
bool Succeeded(const ProgramEnd& end, const std::optional<std::vector<std::int32_t>>& codes) {
  if (end.kind != ProgramEnd::Kind::kExited) return false;
  if (!codes) return end.code >= 0;
  return std::find(codes->begin(), codes->end(), end.code) != codes->end();
}

// The start's turn to run an indexer, held while this lives: given back
// as soon as the indexer has ended, whatever way the run ends.
class TurnHeld {
 public:
  explicit TurnHeld(System& system) : turns_(system.turns) {
    EventLog& log = system.log;
    turns_.Take([&log] { log.Write("waits for its turn: another start runs an indexer"); });
  }
  ~TurnHeld() { turns_.GiveBack(); }
  TurnHeld(const TurnHeld&) = delete;
  TurnHeld& operator=(const TurnHeld&) = delete;

 private:
  Turns& turns_;
};

// The indexer's run, in this start's turn: of all the starts of the user,
// one at a time reads a video to index it.
ProgramEnd RunIndexerInTurn(const IndexerSettings& indexer, const std::string& video_path,
                            System& system) {
  const TurnHeld turn(system);
  return system.processes.RunAndWait(indexer.path, {indexer.parameters, video_path});
}

// The outcome for a video whose settings cannot serve.
JobOutcome Unprocessed(const SettingsProblem& problem) {
  using Kind = JobOutcome::Kind;
  Kind kind = Kind::kSampleNotWritten;
  switch (problem.kind) {
    case SettingsProblem::Kind::kSampleNotWritten:
      kind = Kind::kSampleNotWritten;
      break;
    case SettingsProblem::Kind::kIndexerRefused:
      kind = Kind::kIndexerRefused;
      break;
    case SettingsProblem::Kind::kIndexerMissing:
      kind = Kind::kIndexerMissing;
      break;
  }
  JobOutcome outcome = Outcome(kind, problem.path, problem.error);
  outcome.name = problem.name;
  return outcome;
}

}  // namespace

JobOutcome ProcessVideo(const VideoSettings& settings, const ProgramLocation& program,
                        const std::string& video_path, System& system) {
  using Kind = JobOutcome::Kind;
  using StartResult = ProcessLauncher::StartResult;
  const TextRules& rules = system.text;
  if (settings.problem) return Unprocessed(*settings.problem);

  if (!settings.avi_wrapper.empty() &&
      EqualsIgnoringAsciiCase(ExtensionOf(video_path, rules.paths, rules.lead_bytes), ".avs") &&
      system.ui.AskYesNo(kScriptInputCaption, kScriptInputQuestion)) {
    SystemError error;
    switch (StartAviWrapper(settings, program, kWrapScriptPattern, video_path, system, &error)) {
      case StartResult::kStarted:
        return Outcome(Kind::kScriptWrapped);
      case StartResult::kRefused:
        return Outcome(Kind::kWrapperRefused, settings.avi_wrapper, error);
      case StartResult::kNotFound:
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
    const std::string& indexer = settings.indexer->path;
    const ProgramEnd end = RunIndexerInTurn(*settings.indexer, video_path, system);
    if (!Succeeded(end, settings.indexer->success_codes)) {
      JobOutcome outcome =
          Outcome(end.kind == ProgramEnd::Kind::kNotStarted ? Kind::kIndexerNotStarted
                                                            : Kind::kIndexerFailed,
                  indexer, end.error);
      outcome.indexer_end = end;
      return outcome;
    }
  }
  if (settings.avi_wrapper.empty()) return Outcome(Kind::kDone);
  // A wrapper that is not there is no failure (the script and the index are
  // what the user needs); one that is there but cannot start, or cannot be
  // given the video's name as it is, is.
  switch (StartAviWrapper(settings, program, kWrapVideoPattern, video_path, system, &error)) {
    case StartResult::kStarted:
      return Outcome(Kind::kDone);
    case StartResult::kNotFound:
      return Outcome(Kind::kWrapperMissing, settings.avi_wrapper, error);
    case StartResult::kRefused:
      return Outcome(Kind::kWrapperRefused, settings.avi_wrapper, error);
    case StartResult::kNotStarted:
      break;
  }
  return Outcome(Kind::kWrapperNotStarted, settings.avi_wrapper, error);
}
