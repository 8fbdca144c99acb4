#pragma once

// The program's log: one line per event (a start, a video's steps, every
// failure's reason), kept for whoever later asks what happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_context.h"
#include "platform/system_error.h"

class EventLog {
 public:
  virtual ~EventLog() = default;

  // One event, in UTF-8 and without a line break (platform::Utf8OfExact
  // spells an exact line so, after platform::ExactOf for bytes of the code
  // page). Returns at once and never fails: a log that cannot be written is
  // left unwritten.
  virtual void Write(std::string_view utf8_line) = 0;
};

// The log file's name in its folder, and the name a log too large is moved
// to at a start, replacing the one moved there before.
inline constexpr char kEventLogName[] = "vidbinder.log";
inline constexpr char kOldEventLogName[] = "vidbinder.log.1";
inline constexpr std::uint64_t kEventLogLimit = std::uint64_t{1} << 20;

// An environment variable's value as a platform::ExactPath's text; nullopt
// when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The running system's environment, read so.
std::optional<std::string> ExactEnvironmentValue(const std::string& name);

// The log's folder, without a final separator, where each system keeps a
// user's program state; nullopt when there is no such place. POSIX:
// $XDG_STATE_HOME/vidbinder, or ~/.local/state/vidbinder when that is
// unset or not a full path (and HOME is). Windows: %LOCALAPPDATA%\Vidbinder
// when that is a full path.
std::optional<std::string> PosixEventLogFolder(const EnvironmentLookup& environment);
std::optional<std::string> WindowsEventLogFolder(const EnvironmentLookup& environment);

// One line of the log file: the local date and time, the process id in
// brackets, then text (UTF-8) with each control byte, C1 controls and a line
// break among them, written out as in every reason line ("\n", "\x1b",
// "\u009b"), so that one event stays one line:
// "2026-12-15 21:22:11 [4711] started with 1 argument\n".
std::string EventLogLine(const platform::LocalTime& time, unsigned long process_id,
                         std::string_view text);

namespace platform {
class AppendingFile;
}

class RealEventLog : public EventLog {
 public:
  // The log kEventLogName in folder (a platform::ExactPath's text, as
  // PosixEventLogFolder and WindowsEventLogFolder give it), opened for the
  // whole run and moved aside first when it is larger than kEventLogLimit.
  // Nothing is written where folder is nullopt or the log cannot be opened.
  explicit RealEventLog(const std::optional<std::string>& folder);
  ~RealEventLog() override;
  RealEventLog(const RealEventLog&) = delete;
  RealEventLog& operator=(const RealEventLog&) = delete;
  void Write(std::string_view utf8_line) override;

  // Where there is no log because a folder of another user's stood in its
  // way (the superuser started with that user's HOME), the failure to open
  // it, whose reason names the folder ("/home/ann/.local belongs to
  // another user"); else nullopt.
  const std::optional<platform::Failure>& AnotherUsersFolder() const {
    return another_users_folder_;
  }

 private:
  std::unique_ptr<platform::AppendingFile> file_;
  bool begins_mid_line_ = false;  // the file's last line has no break
  std::optional<platform::Failure> another_users_folder_;
};
