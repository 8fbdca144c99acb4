#pragma once

// The seams as the running system provides them, written once over the
// platform's primitives.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"
#include "system/desktop.h"
#include "system/event_log.h"
#include "system/file_system.h"
#include "system/turns.h"
#include "system/user_interface.h"
#include "text/text_rules.h"

class RealUserInterface : public UserInterface {
 public:
  explicit RealUserInterface(const PathSyntax& syntax);
  ~RealUserInterface() override;
  RealUserInterface(const RealUserInterface&) = delete;
  RealUserInterface& operator=(const RealUserInterface&) = delete;
  void ShowNotice(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void SignalFailure(const std::string& reason) override;
  void ShowProgress(const std::string& video, std::optional<int> percent) override;
  void KeepUp() override;
  void ShowWaiting(std::size_t videos) override;
  void Finish() override;

 private:
  // Whether the start's notice goes to the desktop: no terminal, and a
  // display; asked once.
  bool OnTheDesktop();
  void StartBellSound();
  // The start's notice as it stands, offered to the desktop.
  void Offer();

  PathSyntax syntax_;
  std::optional<bool> on_the_desktop_;
  std::unique_ptr<DesktopNotice> notice_;
  NoticeState notice_state_;
  bool offered_ = false;  // the notice was offered or shown
  std::unique_ptr<platform::StartedTool> sound_;
};

// The beep a crash ends with: safe in a signal handler.
void BeepAfterCrash();
