#include "app/failure_reason.h"

#include <cstdio>

namespace {

// How the indexer ended: "ended with exit code -1073741819 (0xC0000005)",
// "ended by signal 11".
std::string HowItEnded(const platform::ProgramEnd& end) {
  if (end.kind == platform::ProgramEnd::Kind::kKilled)
    return "ended by signal " + std::to_string(end.code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(end.code));
  return "ended with exit code " + std::to_string(end.code) + " (" + hex + ")";
}

}  // namespace

std::string FailureBecause(const std::string& what, const SystemError& error) {
  const std::string reason = platform::DescribeSystemError(error);
  return reason.empty() ? what : what + ": " + reason;
}

std::string FailureLine(std::string_view program, std::string_view subject, std::string_view what) {
  std::string line(program);
  if (!subject.empty()) line.append(": ").append(subject);
  return line.append(": ").append(what);
}

std::string FailureReason(std::string_view program, std::string_view video,
                          const JobOutcome& outcome) {
  using Kind = JobOutcome::Kind;
  std::string what;
  switch (outcome.kind) {
    case Kind::kDone:
    case Kind::kScriptWrapped:
      what = "done";
      break;
    case Kind::kIndexerRefused:
      what = "the indexer line of " + outcome.path + " names a folder or a path, not a file " +
             "beside the program: " + outcome.name;
      break;
    case Kind::kIndexerMissing:
      what = FailureBecause("no indexer " + outcome.path, outcome.error);
      break;
    case Kind::kSampleNotWritten:
    case Kind::kScriptNotWritten:
      what = FailureBecause("cannot write " + outcome.path, outcome.error);
      break;
    case Kind::kWrapperMissing:
      what = FailureBecause("no AVI wrapper " + outcome.path, outcome.error);
      break;
    case Kind::kIndexerNotStarted:
    case Kind::kWrapperNotStarted:
    case Kind::kWrapperRefused:
      what = FailureBecause("cannot start " + outcome.path, outcome.error);
      break;
    case Kind::kIndexerFailed:
      what = outcome.path + " " + HowItEnded(outcome.indexer_end);
      if (!outcome.indexer_said.empty()) what += ": " + outcome.indexer_said;
      break;
  }
  return FailureLine(program, video, what);
}
