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

// The beep a crash ends with: safe in a signal handler.
void BeepAfterCrash();
