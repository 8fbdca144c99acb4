#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "system/desktop.h"
#include "text/notice_text.h"
#include "text/text_rules.h"

// The program's only ways of talking to the user. Texts are byte strings
// in the ANSI code page; a CR inside a text starts a new line.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A notice with only an OK button; returns when it is closed.
  virtual void ShowNotice(const std::string& caption, const std::string& text) = 0;

  // A Yes/No question; true only for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

  // The one signal of a failure: the system's default beep, which returns
  // at once (on a desktop, the start's notification tells of it too).
  // words.long_line goes where a person who looks finds it (standard error,
  // the debug output), spelled for it; the short form is for the desktop.
  // Neither is ever shown in a window of its own.
  virtual void SignalFailure(const FailureWords& words) = 0;

  // The video being indexed, and its indexer's last percentage where it
  // printed one: shown on a desktop without a terminal (a terminal shows
  // the indexer's own output), a few times a second at most, the newest
  // late rather than never. Returns at once.
  virtual void ShowProgress(const std::string& video, std::optional<int> percent) = 0;
  // Time for what the interface does beside the start (a notification
  // tool under way), a few times a second while an indexer runs. Returns
  // at once.
  virtual void KeepUp() = 0;
  // The start waits for another start's indexer with videos still to do,
  // video the next of them; shown before this returns, as nothing keeps up
  // while the start waits.
  virtual void ShowWaiting(const std::string& video, std::size_t videos) = 0;
  // The start has done all it will, with that many videos taken (failed
  // ones included): on the desktop it now gives its last word, the videos
  // done or the failures; where the system's beep told of failures, a
  // notice in the notification area names them, kept up for a few seconds
  // before this returns.
  virtual void Finish(std::size_t videos) = 0;
};

// The user interface of the running system: the ways of each system in
// order (user_interface.cpp).
class RealUserInterface : public UserInterface {
 public:
  // limits: how the start's notice is laid out, its details line among
  // them (the log's path, where a log is kept).
  explicit RealUserInterface(const PathSyntax& syntax, NoticeLimits limits = {});
  ~RealUserInterface() override;
  RealUserInterface(const RealUserInterface&) = delete;
  RealUserInterface& operator=(const RealUserInterface&) = delete;
  void ShowNotice(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void SignalFailure(const FailureWords& words) override;
  void ShowProgress(const std::string& video, std::optional<int> percent) override;
  void KeepUp() override;
  void ShowWaiting(const std::string& video, std::size_t videos) override;
  void Finish(std::size_t videos) override;

 private:
  // Whether the start's notice goes to the desktop: no terminal, and a
  // display; asked once.
  bool OnTheDesktop();
  void StartBellSound();
  // The start's notice as it stands, offered to the desktop.
  void Offer();

  PathSyntax syntax_;
  NoticeLimits limits_;
  std::optional<bool> on_the_desktop_;
  std::unique_ptr<DesktopNotice> notice_;
  // What the start has to tell, on every system: each failure's words as
  // it comes and, once Finish was called, finished and the videos taken.
  // The start's last word is NoticeTextOf(notice_state_, limits_).
  NoticeState notice_state_;
  std::unique_ptr<platform::StartedTool> sound_;
  // The reasons of the failures the system's beep told (Windows), for the
  // notification area's notice at the end.
  std::vector<std::string> beeped_;
};

// The beep a crash ends with: safe in a signal handler.
void BeepAfterCrash();
