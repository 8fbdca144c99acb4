// Where the log lies, how its lines look, and the real log written over
// the platform's appending file.
#include "system/event_log.h"

#include <cstdio>

#include "platform/appending_file.h"
#include "platform/process_context.h"
#include "text/shown_line.h"
#include "text/text_ops.h"

namespace {

// value without its final separators, for a name to follow one.
std::string WithoutFinalSeparators(std::string value, std::string_view separators) {
  while (!value.empty() && separators.find(value.back()) != std::string_view::npos)
    value.pop_back();
  return value;
}

bool IsFullIn(const std::optional<std::string>& path, const PathSyntax& syntax) {
  return path && IsFullPath(*path, syntax);
}

}  // namespace

std::optional<std::string> ExactEnvironmentValue(const std::string& name) {
  std::optional<platform::ExactPath> value = platform::EnvironmentPath(name);
  if (!value) return std::nullopt;
  return std::move(value->text);
}

std::optional<std::string> PosixEventLogFolder(const EnvironmentLookup& environment) {
  const std::optional<std::string> state = environment("XDG_STATE_HOME");
  if (IsFullIn(state, kPosixPaths)) return WithoutFinalSeparators(*state, "/") + "/vidbinder";
  // A relative HOME would put the log wherever the program was started.
  const std::optional<std::string> home = environment("HOME");
  if (IsFullIn(home, kPosixPaths))
    return WithoutFinalSeparators(*home, "/") + "/.local/state/vidbinder";
  return std::nullopt;
}

std::optional<std::string> WindowsEventLogFolder(const EnvironmentLookup& environment) {
  const std::optional<std::string> local = environment("LOCALAPPDATA");
  if (!IsFullIn(local, kWindowsPaths)) return std::nullopt;
  return WithoutFinalSeparators(*local, "\\/") + "\\Vidbinder";
}

std::string EventLogLine(const platform::LocalTime& time, unsigned long process_id,
                         std::string_view text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d [%lu] ", time.year, time.month,
                time.day, time.hour, time.minute, time.second, process_id);
  std::string line = stamp;
  line += ControlsEscaped(text, C1Controls::kUtf8);
  line += '\n';
  return line;
}

RealEventLog::RealEventLog(const std::optional<std::string>& folder) {
  if (!folder) return;
  try {
    const platform::ExactPath path{*folder};
    platform::Result<std::unique_ptr<platform::AppendingFile>> opened =
        platform::AppendingFile::OpenPrivate(path, kEventLogName);
    if (!opened) {
      if (platform::IsAnotherUsersFolder(opened.failure().reason))
        another_users_folder_ = opened.failure();
      return;
    }
    file_ = std::move(*opened);
    // Too large: moved aside and begun anew. Whether this process moved it
    // or another one at the same time did, the name now leads to the new
    // file, unless neither could move it: then it is appended to as it is.
    if (file_->Size().value_or(0) > kEventLogLimit) {
      (void)file_->MoveAside(kOldEventLogName);
      opened = platform::AppendingFile::OpenPrivate(path, kEventLogName);
      file_ = opened ? std::move(*opened) : nullptr;
    }
    // A start that could write only part of its line (a full disk) left it
    // without its break: the first line of this one would be glued to it.
    // (Two starts that find it so at once leave an empty line.)
    begins_mid_line_ = file_ && file_->LastByte().value_or('\n') != '\n';
  } catch (...) {
    file_.reset();  // a log is never worth a failed start
  }
}

RealEventLog::~RealEventLog() = default;

void RealEventLog::Write(std::string_view utf8_line) {
  if (!file_) return;
  try {
    // A line that could not be written whole may have left part of itself:
    // the next would be glued to it, so the log is left alone from then on.
    std::string line = EventLogLine(platform::LocalTimeNow(), platform::ProcessId(), utf8_line);
    if (begins_mid_line_) line.insert(0, 1, '\n');
    if (!file_->Append(line)) {
      file_.reset();
      return;
    }
    begins_mid_line_ = false;
  } catch (...) {
    file_.reset();
  }
}
