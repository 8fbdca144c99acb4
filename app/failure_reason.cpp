#include "app/failure_reason.h"

#include "platform/text_rules.h"

namespace {

// What a run that wrote no index left, after the index's name.
const char* IndexFaultWords(IndexFault fault) {
  switch (fault) {
    case IndexFault::kMissing:
      break;
    case IndexFault::kEmpty:
      return " is empty";
    case IndexFault::kUnchanged:
      return " is as it was before the run";
  }
  return " is missing";
}

}  // namespace

std::string FailureBecause(const std::string& what, const platform::Failure& failure,
                           std::string_view subject) {
  const std::string reason = platform::DescribeSystemError(
      failure.reason, subject.empty() ? platform::ExactOf(failure.path) : subject);
  return reason.empty() ? what : what + ": " + reason;
}

namespace {

// An indexer looked for beside the program and in the full folders of the
// search path: where, and what to do.
std::string MissingFromTheSearchPath(const JobOutcome& outcome) {
  std::string folders;
  for (const std::string& folder : *outcome.searched_folders)
    folders += (folders.empty() ? "" : ":") + platform::ExactOf(folder);
  const std::string name = platform::ExactOf(outcome.name);
  return "kein Indexer " + name + ": weder " + platform::ExactOf(outcome.failure.path) +
         (folders.empty() ? " noch im PATH, der keinen Ordner mit vollem Pfad nennt"
                          : " noch in den Ordnern des PATH (" + folders + ")") +
         " – installieren" + (name == "ffmsindex" ? " (apt-get install ffmsindex)" : "") +
         " oder neben Vidbinder legen";
}

}  // namespace

std::string FailureLine(std::string_view program, std::string_view subject, std::string_view what,
                        C1Controls c1) {
  std::string line(program);
  if (!subject.empty()) line.append(": ").append(subject);
  return ControlsEscaped(line.append(": ").append(what), c1);
}

std::string FailureReason(std::string_view program, std::string_view video,
                          const JobOutcome& outcome, C1Controls c1) {
  using Kind = JobOutcome::Kind;
  const std::string path = platform::ExactOf(outcome.failure.path);
  std::string what;
  switch (outcome.kind) {
    case Kind::kDone:
    case Kind::kScriptWrapped:
      what = "done";
      break;
    case Kind::kIndexerRefused:
      what = "the indexer line of " + path + " names a folder or a path, not a file " +
             "beside the program: " + platform::ExactOf(outcome.name);
      break;
    case Kind::kIndexerNameWithEquals:
      what = "the indexer line of " + path + " names a file with \"=\" in its name, " +
             "after which no parameter line can be named: " + platform::ExactOf(outcome.name);
      break;
    case Kind::kSuccessCodesUnreadable:
      what = "the success codes line of " + path +
             " is no list of exit codes: " + platform::ExactOf(outcome.name);
      break;
    case Kind::kIndexLineUnusable: {
      // A line whose value begins with the video makes a full path: the
      // video's or its script's.
      const std::string line = platform::ExactOf(outcome.name);
      what = "the index line of " + path +
             (line.compare(line.find('=') + 1, 2, "%1") == 0
                  ? " names the video or its script, not its index: "
                  : " names no full path (begin it with %1): ") +
             line;
      break;
    }
    case Kind::kIndexNotWritten:
      what = path + " " + HowItEnded(outcome.indexer_end) +
             " but wrote no index: " + platform::ExactOf(outcome.name) +
             IndexFaultWords(outcome.index_fault);
      if (!outcome.indexer_last_words.empty()) what += ": " + outcome.indexer_last_words;
      break;
    case Kind::kIndexerMissing:
      what = outcome.searched_folders ? MissingFromTheSearchPath(outcome)
                                      : FailureBecause("no indexer " + path, outcome.failure);
      break;
    case Kind::kIndexerIsProgram:
      what = "the indexer " + path + " is the program itself";
      break;
    case Kind::kIndexerHandsTheVideoBack:
      what =
          "not indexed again: the indexer of the start that indexes this video started the "
          "program on it";
      break;
    case Kind::kIndexerNestedTooDeep:
      what = "not indexed: started by the indexer of a start that an indexer started";
      break;
    case Kind::kSampleNotWritten:
    case Kind::kScriptNotWritten:
      what = FailureBecause("cannot write " + path, outcome.failure);
      break;
    case Kind::kWrapperMissing:
      what = FailureBecause("no AVI wrapper " + path, outcome.failure);
      break;
    case Kind::kIndexerNotStarted:
    case Kind::kWrapperNotStarted:
    case Kind::kWrapperRefused:
      what = FailureBecause("cannot start " + path, outcome.failure);
      break;
    case Kind::kNameTooLong:
      what = std::string("der Name ist zu lang für ") +
             (outcome.name_room.script ? "das Skript: " : "die Indexdatei: ") +
             platform::ExactOf(outcome.name) + " hätte " +
             std::to_string(outcome.name_room.length) +
             (outcome.name_room.utf16_units ? " Zeichen" : " Bytes") + ", erlaubt sind " +
             std::to_string(outcome.name_room.limit) + " – die Datei kürzer benennen";
      break;
    case Kind::kIndexerFailed:
      what = path + " " + HowItEnded(outcome.indexer_end);
      if (!outcome.indexer_last_words.empty()) what += ": " + outcome.indexer_last_words;
      break;
  }
  return FailureLine(program, video, what, c1);
}
