#pragma once

// The seams as the running system provides them, written once over the
// platform's primitives.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/desktop_notice.h"
#include "system/event_log.h"
#include "system/file_system.h"
#include "system/process_launcher.h"
#include "system/turns.h"
#include "system/user_interface.h"
#include "text/text_rules.h"

class RealProcessLauncher : public ProcessLauncher {
 public:
  explicit RealProcessLauncher(const PathSyntax& syntax) : syntax_(syntax) {}
  ProgramEnd RunAndWait(const std::string& program, const ToolParameters& parameters) override;
  ProgramEnd RunAndWatch(const std::string& program, const ToolParameters& parameters, bool output,
                         const platform::OutputWatcher& watcher) override;
  StartResult Start(const std::string& program, const ToolParameters& parameters,
                    const std::string& directory, SystemError* error) override;

 private:
  PathSyntax syntax_;
};

class RealUserInterface : public UserInterface {
 public:
  explicit RealUserInterface(const PathSyntax& syntax);
  ~RealUserInterface() override;
  RealUserInterface(const RealUserInterface&) = delete;
  RealUserInterface& operator=(const RealUserInterface&) = delete;
  void ShowNotice(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void SignalFailure(const std::string& reason) override;
  bool FollowsProgress() override;
  void ShowProgress(const std::string& video, std::optional<int> percent) override;
  void ShowWaiting(std::size_t videos) override;
  void Finish() override;

 private:
  // Whether the start's notice goes to the desktop: no terminal, and a
  // display; asked once.
  bool OnTheDesktop();
  void StartBellSound();
  // Shows the notice's state now, or, unless now, only where it was not
  // shown in the last moments.
  void ShowOnTheDesktop(bool now);

  PathSyntax syntax_;
  std::optional<bool> on_the_desktop_;
  std::unique_ptr<DesktopNotice> notice_;
  NoticeState notice_state_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_shown_;
  std::unique_ptr<platform::BackgroundProgram> sound_;
};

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
  // way (the superuser started with that user's HOME), the words that say
  // so, naming the folder: "/home/ann/.local belongs to another user";
  // else "".
  const std::string& AnotherUsersFolder() const { return another_users_folder_; }

 private:
  std::unique_ptr<platform::AppendingFile> file_;
  bool begins_mid_line_ = false;  // the file's last line has no break
  std::string another_users_folder_;
};

// The beep a crash ends with: safe in a signal handler.
void BeepAfterCrash();
