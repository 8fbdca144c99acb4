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
#include "system/startup.h"
#include "system/turns.h"
#include "system/user_interface.h"
#include "text/text_rules.h"

class RealFileSystem : public FileSystem {
 public:
  explicit RealFileSystem(const TextRules& rules) : rules_(rules) {}
  bool IsExistingFile(const std::string& path) override;
  PathKind KindOf(const std::string& path) override;
  std::optional<std::string> FileIdentity(const std::string& path) override;
  std::optional<std::string> FinalPath(const std::string& path, SystemError* error) override;
  std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder,
                                                     SystemError* error) override;
  std::unique_ptr<FileReader> OpenForReading(const std::string& path, SystemError* error) override;
  bool WriteFile(const std::string& path, const BytesSource& source, const WriteOptions& options,
                 SystemError* error) override;

 private:
  TextRules rules_;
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

class RealStartup : public Startup {
 public:
  // The arguments the program is to work on, as main has them.
  explicit RealStartup(std::vector<Argument> arguments) : arguments_(std::move(arguments)) {}
  std::vector<Argument> Arguments() override;
  std::string OwnProgramPath() override;
  bool IsFullPath(const std::string& path) override;
  std::optional<std::string> FullPathOf(const std::string& relative) override;

 private:
  std::vector<Argument> arguments_;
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

// The turns as the running system keeps them at place (PosixTurnsPlace,
// WindowsTurnsPlace), over platform::LockSet; without turns where they
// cannot be kept there, or where the program was started inside another
// start's turn (TurnsMarkedForTools).
class RealTurns : public Turns {
 public:
  RealTurns(const std::optional<std::string>& place, EventLog& log);
  Refusal Take(const std::string& video, const std::function<void()>& on_waiting) override {
    return marked_.Take(video, on_waiting);
  }
  void GiveBack() override { marked_.GiveBack(); }

 private:
  TicketTurns tickets_;
  TurnsMarkedForTools marked_;  // over tickets_
};

// The beep a crash ends with: safe in a signal handler.
void BeepAfterCrash();
