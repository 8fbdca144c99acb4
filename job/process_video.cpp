#include "job/process_video.h"

#include <algorithm>
#include <cstdio>

#include "platform/system_error.h"
#include "platform/text_rules.h"
#include "text/command_line.h"
#include "text/indexer_output.h"
#include "text/text_ops.h"

namespace {

using platform::ProgramEnd;

constexpr char kScriptInputCaption[] = "Vidbinder: AVS Datei";
constexpr char kScriptInputQuestion[] = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
constexpr char kWrapScriptPattern[] = "-i \"%1\" -v \"%1.avi\"";
constexpr char kWrapVideoPattern[] = "-i \"%1.avs\" -v \"%1.avi\"";

JobOutcome Outcome(JobOutcome::Kind kind, platform::Failure failure = {}) {
  JobOutcome outcome;
  outcome.kind = kind;
  outcome.failure = std::move(failure);
  return outcome;
}

// One step's line in the log, its names exactly.
void Log(System& system, const std::string& line) { system.log.Write(platform::Utf8Of(line)); }

// A tool's command line as the log shows it: its path, then its parameters.
std::string CommandLineOf(const std::string& tool, const ToolParameters& parameters,
                          const LeadBytes& lead) {
  return tool + " " + FilledParameterText(parameters, lead);
}

// Starts the AVI wrapper on the video's pattern, minimised, in the program
// folder, and logs whether it started or is not there.
ProcessLauncher::StartResult StartAviWrapper(const VideoSettings& settings,
                                             const ProgramLocation& program,
                                             const std::string& pattern,
                                             const std::string& video_path, System& system,
                                             SystemError* error) {
  const ToolParameters parameters{pattern, video_path};
  const ProcessLauncher::StartResult result =
      system.processes.Start(settings.avi_wrapper, parameters, program.dir, error);
  if (result == ProcessLauncher::StartResult::kStarted) {
    Log(system, "AVI wrapper started: " +
                    CommandLineOf(settings.avi_wrapper, parameters, system.text.lead_bytes));
  } else if (result == ProcessLauncher::StartResult::kNotFound) {
    // The system's words come spelled as names are (UTF-8 on Windows), the
    // wrapper's name in the code page.
    const std::string reason = error ? platform::DescribeSystemError(*error) : std::string();
    system.log.Write(platform::Utf8Of("no AVI wrapper " + settings.avi_wrapper) +
                     (reason.empty() ? "" : ": " + platform::Utf8OfExactSpelling(reason)));
  }
  return result;
}

// Whether the indexer's end lets the AVI wrapper start: an exit code the
// parameter file lists as a success, or, without a list, any that is not
// negative.
bool Succeeded(const ProgramEnd& end, const std::optional<std::vector<std::int32_t>>& codes) {
  if (end.kind != ProgramEnd::Kind::kExited) return false;
  if (!codes) return end.code >= 0;
  return std::find(codes->begin(), codes->end(), end.code) != codes->end();
}

// The start's turn to run an indexer on the video, held while this lives
// (unless it was refused): given back as soon as the indexer has ended,
// whatever way the run ends. A start that must wait says so, with the
// videos it has left to index.
class TurnHeld {
 public:
  TurnHeld(System& system, const std::string& video_path, std::size_t videos_left)
      : turns_(system.turns) {
    // By its identity, so that a video handed on under another of its
    // names is known.
    refusal_ = turns_.Take(system.files.FileIdentity(video_path).value_or(video_path),
                           [&system, videos_left] {
                             system.log.Write("waits for its turn: another start runs an indexer");
                             system.ui.ShowWaiting(videos_left);
                           });
  }
  ~TurnHeld() { turns_.GiveBack(); }
  TurnHeld(const TurnHeld&) = delete;
  TurnHeld& operator=(const TurnHeld&) = delete;
  Turns::Refusal refusal() const { return refusal_; }

 private:
  Turns& turns_;
  Turns::Refusal refusal_ = Turns::Refusal::kNone;
};

// Runs the indexer on the video in this start's turn, its run and its end
// logged. Its standard error is heard for the last line a failure reports
// (*last_words); its standard output too where the user interface follows
// its progress. nullopt, and nothing run, where the turn is refused
// (*refusal).
std::optional<ProgramEnd> RunIndexer(const IndexerSettings& indexer, const std::string& video_path,
                                     std::size_t videos_left, System& system,
                                     std::string* last_words, Turns::Refusal* refusal) {
  const ToolParameters parameters{indexer.parameters, video_path};
  UserInterface& ui = system.ui;
  const bool follow = ui.FollowsProgress();
  IndexerOutput said;
  ProgramEnd end;
  {
    const TurnHeld turn(system, video_path, videos_left);
    *refusal = turn.refusal();
    if (*refusal != Turns::Refusal::kNone) return std::nullopt;
    Log(system, "indexer run: " + CommandLineOf(indexer.path, parameters, system.text.lead_bytes));
    if (follow) ui.ShowProgress(video_path, std::nullopt);
    end = system.processes.RunAndWatch(indexer.path, parameters, follow,
                                       [&](OutputStream stream, std::string_view piece) {
                                         if (said.Take(stream, piece) && follow)
                                           ui.ShowProgress(video_path, said.Percent());
                                       });
  }
  // One that did not start is the failure's own line.
  if (end.kind != ProgramEnd::Kind::kNotStarted) Log(system, indexer.path + " " + HowItEnded(end));
  *last_words = said.LastErrorLine();
  return end;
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
    case SettingsProblem::Kind::kIndexerNameWithEquals:
      kind = Kind::kIndexerNameWithEquals;
      break;
    case SettingsProblem::Kind::kIndexerMissing:
      kind = Kind::kIndexerMissing;
      break;
    case SettingsProblem::Kind::kSuccessCodesUnreadable:
      kind = Kind::kSuccessCodesUnreadable;
      break;
    case SettingsProblem::Kind::kIndexerIsProgram:
      kind = Kind::kIndexerIsProgram;
      break;
  }
  JobOutcome outcome = Outcome(kind, problem.failure);
  outcome.name = problem.name;
  return outcome;
}

}  // namespace

std::string HowItEnded(const ProgramEnd& end) {
  if (end.kind == ProgramEnd::Kind::kKilled) return "ended by signal " + std::to_string(end.code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(end.code));
  return "ended with exit code " + std::to_string(end.code) + " (" + hex + ")";
}

JobOutcome ProcessVideo(const VideoSettings& settings, const ProgramLocation& program,
                        const std::string& video_path, std::size_t videos_left, System& system) {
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
        return Outcome(Kind::kWrapperRefused, {"start", settings.avi_wrapper, error});
      case StartResult::kNotFound:
      case StartResult::kNotStarted:
        break;
    }
    return Outcome(Kind::kWrapperNotStarted, {"start", settings.avi_wrapper, error});
  }

  // "%1" is filled as the script goes into its file, block by block.
  const std::string script_path = video_path + ".avs";
  const auto filled_script = [&](const BytesSink& put) {
    return settings.script.PutFilled(video_path, rules.lead_bytes, put);
  };
  if (const platform::Result<void> written = system.files.WriteFile(script_path, filled_script, {});
      !written)
    return Outcome(Kind::kScriptNotWritten, written.failure());
  Log(system, "script written: " + script_path);

  if (settings.indexer) {
    std::string last_words;
    Turns::Refusal refusal = Turns::Refusal::kNone;
    const std::optional<ProgramEnd> run =
        RunIndexer(*settings.indexer, video_path, videos_left, system, &last_words, &refusal);
    if (!run) {
      return Outcome(refusal == Turns::Refusal::kVideoOfAnEnclosingStart
                         ? Kind::kIndexerHandsTheVideoBack
                         : Kind::kIndexerNestedTooDeep,
                     {"run", settings.indexer->path, {}});
    }
    const ProgramEnd& end = *run;
    if (!Succeeded(end, settings.indexer->success_codes)) {
      JobOutcome outcome =
          Outcome(end.kind == ProgramEnd::Kind::kNotStarted ? Kind::kIndexerNotStarted
                                                            : Kind::kIndexerFailed,
                  {"run", settings.indexer->path, end.error});
      outcome.indexer_end = end;
      outcome.indexer_said = std::move(last_words);
      return outcome;
    }
  }
  if (settings.avi_wrapper.empty()) return Outcome(Kind::kDone);
  // A wrapper that is not there is no failure (the script and the index are
  // what the user needs); one that is there but cannot start, or cannot be
  // given the video's name as it is, is.
  SystemError error;
  switch (StartAviWrapper(settings, program, kWrapVideoPattern, video_path, system, &error)) {
    case StartResult::kStarted:
      return Outcome(Kind::kDone);
    case StartResult::kNotFound:
      return Outcome(Kind::kWrapperMissing, {"find", settings.avi_wrapper, error});
    case StartResult::kRefused:
      return Outcome(Kind::kWrapperRefused, {"start", settings.avi_wrapper, error});
    case StartResult::kNotStarted:
      break;
  }
  return Outcome(Kind::kWrapperNotStarted, {"start", settings.avi_wrapper, error});
}
