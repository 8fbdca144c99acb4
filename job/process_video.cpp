#include "job/process_video.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "job/indexer_output.h"
#include "job/tool_command.h"
#include "platform/system_error.h"
#include "platform/text_rules.h"
#include "text/command_line.h"
#include "text/text_ops.h"

namespace {

using platform::ToolEnd;

constexpr char kScriptInputCaption[] = "Vidbinder: AVS Datei";
constexpr char kScriptInputQuestion[] = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
constexpr char kWrapScriptPattern[] = "-i \"%1\" -v \"%1.avi\"";
constexpr char kWrapVideoPattern[] = "-i \"%1.avs\" -v \"%1.avi\"";
// Where the wrapper was looked for: Windows also takes a program
// registered under its name.
constexpr char kNoSuchWrapper[] = "weder neben Vidbinder noch im PATH";
constexpr char kNoSuchRegisteredWrapper[] = "weder neben Vidbinder noch registriert oder im PATH";

JobOutcome Outcome(JobOutcome::Kind kind, platform::Failure failure = {}) {
  JobOutcome outcome;
  outcome.kind = kind;
  outcome.failure = std::move(failure);
  return outcome;
}

// bytes (a path, a command line) as the log names them: exactly. The own
// words of a line are UTF-8 already, and never go through this.
std::string Named(const std::string& bytes) {
  return platform::Utf8OfExact(platform::ExactOf(bytes));
}

// A tool's command line as the log shows it: its path, then its parameters.
std::string CommandLineOf(const std::string& tool, const ToolParameters& parameters,
                          const LeadBytes& lead) {
  return tool + " " + FilledParameterText(parameters, lead);
}

// How a start of the AVI wrapper went, and why not where it did not.
struct WrapperStart {
  enum class Kind {
    kStarted,
    kNotFound,    // no such tool where it is looked for
    kNotStarted,  // found, but the system could not start it
    kRefused,     // found, but it would not get the parameters as they are
  };
  Kind kind = Kind::kStarted;
  SystemError error;
};

// Starts the AVI wrapper with pattern, "%1" filled with video_path,
// minimised, in the program folder, and logs whether it started or is not
// there.
WrapperStart StartAviWrapper(const VideoSettings& settings, const ProgramLocation& program,
                             const std::string& pattern, const std::string& video_path,
                             System& system) {
  using Kind = WrapperStart::Kind;
  const ToolParameters parameters{pattern, video_path};
  const std::optional<std::string> path = system.tools.Find(settings.avi_wrapper, program.dir);
  if (!path)
    return {Kind::kNotFound,
            SystemError{0, system.text.paths.runs_windows_programs ? kNoSuchRegisteredWrapper
                                                                   : kNoSuchWrapper}};
  const platform::Result<platform::ToolCommand> command =
      FilledCommand(*path, parameters, system.tools.StarterOf(*path, Tools::Verb::kStart),
                    system.text.lead_bytes);
  if (!command) return {Kind::kRefused, command.failure().reason};
  const platform::Result<void> started = system.tools.Start(*path, *command, program.dir);
  if (!started) return {Kind::kNotStarted, started.failure().reason};
  system.log.Write("AVI-Wrapper gestartet: " +
                   Named(CommandLineOf(settings.avi_wrapper, parameters, system.text.lead_bytes)));
  return {};
}

// Whether the indexer's end lets the AVI wrapper start: an exit code the
// parameter file lists as a success, or, without a list, any that is not
// negative.
bool Succeeded(const ToolEnd& end, const std::optional<std::vector<std::int32_t>>& codes) {
  if (end.how != ToolEnd::How::kExited) return false;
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
                           [&system, &video_path, videos_left] {
                             system.log.Write("wartet: ein anderer Start indexiert gerade");
                             system.ui.ShowWaiting(video_path, videos_left);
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

// What the indexer writes, heard as it comes: its percentage goes to the
// user interface as it changes, its last words are kept for a failure, and
// the interface keeps up meanwhile.
class IndexerHearing : public platform::Hearing {
 public:
  IndexerHearing(UserInterface& ui, const std::string& video) : ui_(ui), video_(video) {}
  void Heard(platform::Stream stream, std::string_view piece) override {
    if (said_.Take(stream, piece)) ui_.ShowProgress(video_, said_.Percent());
  }
  // A notification tool under way is looked after while the indexer runs.
  void Meanwhile() override { ui_.KeepUp(); }
  const IndexerOutput& said() const { return said_; }

 private:
  UserInterface& ui_;
  const std::string& video_;
  IndexerOutput said_;
};

// What came of the indexer's run: refused its turn (nothing run), its
// index found fresh in the turn (nothing run), or how it ended, or why it
// could not be started; and where the index is watched and the end a
// success, whether it wrote it.
struct IndexerRun {
  Turns::Refusal refusal = Turns::Refusal::kNone;
  bool fresh = false;
  std::optional<platform::Result<ToolEnd>> end;
  std::string last_words;
  std::optional<IndexFault> fault;
};

// Runs the indexer on the video's parts with command in this start's turn,
// its run and its end logged; its progress goes to the user interface, its last
// words with a failure. A watched index is looked at once more in the turn
// (unless may_skip is false), checked, and kept in the record before the
// turn is given back.
IndexerRun RunIndexer(const IndexerSettings& indexer, const std::vector<std::string>& parts,
                      const platform::ToolCommand& command, std::size_t videos_left,
                      IndexWatch* watch, bool may_skip, System& system) {
  const std::string& video_path = parts.front();
  const ToolParameters parameters{indexer.parameters, video_path, {parts.begin() + 1, parts.end()}};
  IndexerRun run;
  IndexerHearing hearing(system.ui, video_path);
  {
    const TurnHeld turn(system, video_path, videos_left);
    run.refusal = turn.refusal();
    if (run.refusal != Turns::Refusal::kNone) return run;
    if (watch && may_skip && watch->FreshNow()) {
      run.fresh = true;
      return run;
    }
    if (watch) watch->Before();
    system.log.Write("Indexer gestartet: " +
                     Named(CommandLineOf(indexer.path, parameters, system.text.lead_bytes)));
    system.ui.ShowProgress(video_path, std::nullopt);
    run.end = system.tools.RunAndWait(indexer.path, command, hearing);
    if (watch && *run.end && Succeeded(**run.end, indexer.success_codes))
      run.fault = watch->After();
  }
  // One that did not start is the failure's own line.
  if (*run.end) {
    const ToolEnd& end = **run.end;
    if (end.unheard)
      system.log.Write("die Ausgabe des Indexers bleibt ungelesen: kann für " +
                       Named(indexer.path) + " keine Pipe anlegen: " +
                       platform::Utf8OfExact(platform::DescribeSystemError(end.unheard->reason)));
    system.log.Write(Named(indexer.path) + " " + platform::Utf8OfExact(HowItEnded(end)));
  }
  run.last_words = hearing.said().LastWords();
  return run;
}

// The skip of a run whose index the record calls fresh, in the log.
void LogFresh(System& system, const std::string& index) {
  system.log.Write("Index noch frisch, nicht neu indexiert: " +
                   platform::Utf8OfExact(platform::ExactOf(index)));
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
    case SettingsProblem::Kind::kIndexLineUnusable:
      kind = Kind::kIndexLineUnusable;
      break;
  }
  JobOutcome outcome = Outcome(kind, problem.failure);
  outcome.name = problem.name;
  outcome.searched_folders = problem.searched_folders;
  return outcome;
}

}  // namespace

std::string HowItEnded(const ToolEnd& end) {
  if (end.how == ToolEnd::How::kSignalled) {
    const std::string words = platform::DescribeSignal(end.code);
    return "wurde durch Signal " + std::to_string(end.code) + " beendet" +
           (words.empty() ? "" : " (" + words + ")");
  }
  return "endete mit Exit-Code " + std::to_string(end.code) + " (" + HexCodeOf(end) + ")";
}

std::string HexCodeOf(const ToolEnd& end) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(end.code));
  return hex;
}

JobOutcome ProcessVideo(const VideoSettings& settings, const ProgramLocation& program,
                        const std::vector<std::string>& parts, std::size_t videos_left,
                        const JobChoices& choices, System& system) {
  using Kind = JobOutcome::Kind;
  const std::string& video_path = parts.front();
  const TextRules& rules = system.text;
  if (settings.problem) return Unprocessed(*settings.problem);

  if (!settings.avi_wrapper.empty() &&
      EqualsIgnoringAsciiCase(ExtensionOf(video_path, rules.paths, rules.lead_bytes), ".avs") &&
      system.ui.AskYesNo(kScriptInputCaption, kScriptInputQuestion)) {
    // The wrapper's own line fills "%1" with what a video's would be, the
    // script's path without its ".avs": "%1.avs" names the script in both.
    const WrapperStart start =
        settings.wrapper_parameters
            ? StartAviWrapper(settings, program, *settings.wrapper_parameters,
                              video_path.substr(0, video_path.size() - std::strlen(kScriptSuffix)),
                              system)
            : StartAviWrapper(settings, program, kWrapScriptPattern, video_path, system);
    switch (start.kind) {
      case WrapperStart::Kind::kStarted:
        return Outcome(Kind::kScriptWrapped);
      case WrapperStart::Kind::kRefused:
        return Outcome(Kind::kWrapperRefused, {"start", settings.avi_wrapper, start.error});
      case WrapperStart::Kind::kNotFound:
        return Outcome(Kind::kWrapperNotStarted, {"find", settings.avi_wrapper, start.error});
      case WrapperStart::Kind::kNotStarted:
        break;
    }
    return Outcome(Kind::kWrapperNotStarted, {"start", settings.avi_wrapper, start.error});
  }

  // "%1" is filled as the script goes into its file, block by block.
  const std::string script_path = video_path + ".avs";
  const auto filled_script = [&](const BytesSink& put) {
    return settings.script.PutFilled(video_path, rules.lead_bytes, put);
  };
  if (const platform::Result<void> written = system.files.WriteFile(script_path, filled_script, {});
      !written)
    return Outcome(Kind::kScriptNotWritten, written.failure());
  system.log.Write("Skript geschrieben: " + Named(script_path));

  if (settings.indexer) {
    const IndexerSettings& indexer = *settings.indexer;
    // A command that cannot be given to the indexer is refused before the
    // record or any turn is looked at.
    const platform::Result<platform::ToolCommand> command = FilledCommand(
        indexer.path, {indexer.parameters, video_path, {parts.begin() + 1, parts.end()}},
        system.tools.StarterOf(indexer.path, Tools::Verb::kRun), system.text.lead_bytes);
    if (!command)
      return Outcome(Kind::kIndexerNotStarted, {"start", indexer.path, command.failure().reason});
    std::optional<IndexWatch> watch;
    if (indexer.index_pattern) watch.emplace(indexer, parts, *command, system);
    // A fresh index takes no turn: a second send of a video never waits
    // behind another start's indexer.
    bool fresh = false;
    if (watch && choices.reindex) {
      system.log.Write("wird neu indexiert: --reindex");
    } else if (watch) {
      fresh = watch->Fresh();
    }
    IndexerRun run;
    if (!fresh) {
      run = RunIndexer(indexer, parts, *command, videos_left, watch ? &*watch : nullptr,
                       !choices.reindex, system);
      fresh = run.fresh;
    }
    if (fresh) {
      LogFresh(system, watch->index());
    } else {
      if (!run.end) {
        return Outcome(run.refusal == Turns::Refusal::kVideoOfAnEnclosingStart
                           ? Kind::kIndexerHandsTheVideoBack
                           : Kind::kIndexerNestedTooDeep,
                       {"run", indexer.path, {}});
      }
      if (!*run.end)
        return Outcome(Kind::kIndexerNotStarted,
                       {"start", indexer.path, run.end->failure().reason});
      const ToolEnd& end = **run.end;
      if (!Succeeded(end, indexer.success_codes) || run.fault) {
        JobOutcome outcome = Outcome(run.fault ? Kind::kIndexNotWritten : Kind::kIndexerFailed,
                                     {"run", indexer.path, {}});
        outcome.indexer_end = end;
        outcome.indexer_last_words = run.last_words;
        if (run.fault) {
          outcome.index_fault = *run.fault;
          outcome.name = watch->index();
        }
        return outcome;
      }
    }
  }
  if (settings.avi_wrapper.empty()) return Outcome(Kind::kDone);
  // A wrapper that is not there is no failure (the script and the index are
  // what the user needs); one that is there but cannot start, or cannot be
  // given the video's name as it is, is.
  const WrapperStart start =
      StartAviWrapper(settings, program, settings.wrapper_parameters.value_or(kWrapVideoPattern),
                      video_path, system);
  switch (start.kind) {
    case WrapperStart::Kind::kStarted:
      return Outcome(Kind::kDone);
    case WrapperStart::Kind::kNotFound:
      return Outcome(Kind::kWrapperMissing, {"find", settings.avi_wrapper, start.error});
    case WrapperStart::Kind::kRefused:
      return Outcome(Kind::kWrapperRefused, {"start", settings.avi_wrapper, start.error});
    case WrapperStart::Kind::kNotStarted:
      break;
  }
  return Outcome(Kind::kWrapperNotStarted, {"start", settings.avi_wrapper, start.error});
}
