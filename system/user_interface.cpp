// Notice, question and beep, written once over the ways each system has:
// tried in the order of the table below, each giving way to the next when
// it cannot reach the user. Windows has message boxes and its beep; POSIX
// has the terminal, a desktop's dialog tools, and at last standard error
// and a No. A failure's beep is the terminal's bell, Windows' beep (and,
// once the start is over, one notice in the notification area that names
// the failures), or on a desktop without a terminal the bell sound, started
// and not waited for, and the start's one notification, which names every
// failure; at the end of a start from the desktop, its last word.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/messages.h"
#include "platform/notification_area.h"
#include "platform/processes.h"
#include "platform/text_rules.h"
#include "system/desktop.h"
#include "system/event_log.h"
#include "system/tools.h"
#include "system/user_interface.h"
#include "text/balloon_text.h"
#include "text/command_line.h"
#include "text/text_ops.h"

namespace {

using platform::ToolEnd;

// The desktop's bell sound, where the freedesktop sound theme is installed.
constexpr char kBellSoundFile[] = "/usr/share/sounds/freedesktop/stereo/bell.oga";
// A bell sound rings for a second or two: one still playing when the start
// is over is ended after this.
constexpr std::chrono::milliseconds kSoundPatience{3000};

enum class Answer { kYes, kNo, kNotShown };

// The message's lines are separated by CR; terminals and dialog tools want LF.
std::string WithLineFeeds(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

// The answers typed at the terminal that mean Yes, German and English.
bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back())))
    answer.pop_back();
  std::size_t start = 0;
  while (start < answer.size() && std::isspace(static_cast<unsigned char>(answer[start]))) ++start;
  answer = AsciiLower(std::string_view(answer).substr(start));
  return answer == "j" || answer == "ja" || answer == "y" || answer == "yes";
}

// A dialog tool of that name, found on the search path, run with exactly
// these words and waited for as long as the user takes; its end, its
// standard error kept, or nullopt when there is no such tool, no desktop
// whose display it could open, or it could not start.
std::optional<ToolEnd> RunDialogTool(const std::string& name, const std::vector<std::string>& words,
                                     const PathSyntax& syntax) {
  if (!DesktopDisplayReachable()) return std::nullopt;
  const std::optional<std::string> path = FindOnSearchPath(name, syntax);
  if (!path) return std::nullopt;
  platform::RunRequest request;
  request.path = *path;
  request.command = {words, QuotedArguments(words)};
  request.errors = platform::StreamUse::kKeep;
  platform::Result<ToolEnd> end = platform::Run(request);
  if (!end) return std::nullopt;
  return std::move(*end);
}

// Whether a dialog tool said that it could not open the display (GTK's
// zenity: "cannot open display"; Qt's kdialog: "could not connect to
// display"), which a display whose server refuses this user makes it say
// with the same exit status as a No.
bool CouldNotOpenTheDisplay(const std::string& errors) {
  const std::string lower = AsciiLower(errors);
  return lower.find("cannot open display") != std::string::npos ||
         lower.find("could not connect to display") != std::string::npos;
}

// A dialog tool answers 0 for Yes (or OK) and 1 for No (or closed); any
// other end, a crash included, or a 1 that came with word of a display it
// could not open, means it could not show the dialog.
Answer AnswerOf(const std::optional<ToolEnd>& end) {
  if (!end || end->how != ToolEnd::How::kExited) return Answer::kNotShown;
  if (CouldNotOpenTheDisplay(end->errors)) return Answer::kNotShown;
  if (end->code == 0) return Answer::kYes;
  if (end->code == 1) return Answer::kNo;
  return Answer::kNotShown;
}

struct Message {
  bool question;
  const std::string& caption;
  const std::string& text;
  const PathSyntax& syntax;
};

Answer AtTheTerminal(const Message& m) {
  const std::unique_ptr<platform::Terminal> terminal = platform::Terminal::Open();
  if (!terminal) return Answer::kNotShown;
  terminal->Write(m.caption + "\n" + WithLineFeeds(m.text) + "\n" + (m.question ? "[j/n] " : ""));
  if (!m.question) return Answer::kYes;
  return IsYes(terminal->ReadLine()) ? Answer::kYes : Answer::kNo;
}

Answer InAMessageBox(const Message& m) {
  switch (platform::ShowMessageBox(
      m.caption, m.text, m.question ? platform::Buttons::kYesNo : platform::Buttons::kOk)) {
    case platform::BoxAnswer::kYes:
      return Answer::kYes;
    case platform::BoxAnswer::kNo:
      return Answer::kNo;
    case platform::BoxAnswer::kNoBoxes:
      break;
  }
  return Answer::kNotShown;
}

// The question's buttons are German, like its text.
Answer WithZenity(const Message& m) {
  std::vector<std::string> words = {m.question ? "--question" : "--info", "--no-wrap"};
  if (m.question) words.insert(words.end(), {"--ok-label=Ja", "--cancel-label=Nein"});
  words.push_back("--title=" + m.caption);
  words.push_back("--text=" + WithLineFeeds(m.text));
  return AnswerOf(RunDialogTool("zenity", words, m.syntax));
}

Answer WithKdialog(const Message& m) {
  std::vector<std::string> words = {"--title", m.caption};
  if (m.question) {
    words.insert(words.end(), {"--yes-label", "Ja", "--no-label", "Nein", "--yesno"});
  } else {
    words.push_back("--msgbox");
  }
  words.push_back(WithLineFeeds(m.text));
  return AnswerOf(RunDialogTool("kdialog", words, m.syntax));
}

// The last way: no one could be asked, so say what was not asked; a
// question counts as No.
Answer OnStandardError(const Message& m) {
  platform::WriteDiagnostic(platform::ExactOf(m.caption + ": " + WithLineFeeds(m.text)));
  return m.question ? Answer::kNo : Answer::kYes;
}

// The ways of asking, in order.
constexpr Answer (*kWaysToAsk[])(const Message&) = {
    AtTheTerminal, InAMessageBox, WithZenity, WithKdialog, OnStandardError,
};

Answer Ask(const Message& message) {
  for (const auto way : kWaysToAsk) {
    const Answer answer = way(message);
    if (answer != Answer::kNotShown) return answer;
  }
  return Answer::kNo;
}

// The notification area's notice of a start whose failures were beeps:
// shown until the shell takes it away, for about 5 s, and no longer than
// this, so that a start never lingers long after its last video.
constexpr std::chrono::milliseconds kAreaNoticeLongest{10000};
// Three lines of 63 units, "und 99 weitere" and the Details line fill the
// balloon's 255.
constexpr std::size_t kAreaFailuresNamed = 3;
constexpr std::size_t kAreaLineUnits = 63;

// lines: the failures' short lines.
void ShowInTheNotificationArea(const std::vector<std::string>& lines) {
  // The log's place as the user can open it, whoever the user is.
  const std::string details =
      WindowsEventLogFolder(ExactEnvironmentValue)
          ? std::string("Details: %LOCALAPPDATA%\\Vidbinder\\") + kEventLogName
          : std::string();
  const BalloonText text =
      BalloonTextOf(lines, {platform::kAreaNoticeTitleUnits, platform::kAreaNoticeBodyUnits,
                            kAreaFailuresNamed, kAreaLineUnits, details});
  platform::ShowAreaNotice({"Vidbinder", text.title, text.body}, kAreaNoticeLongest);
}

// The name of the file at path, for a notification that has little room,
// in UTF-8 as the notification takes it.
std::string ShownName(const std::string& path, const PathSyntax& syntax) {
  return platform::Utf8OfExact(
      platform::ExactOf(path.substr(FolderLength(path, syntax.separators))));
}

}  // namespace

RealUserInterface::RealUserInterface(const PathSyntax& syntax, NoticeLimits limits)
    : syntax_(syntax), limits_(std::move(limits)) {}

RealUserInterface::~RealUserInterface() = default;

void RealUserInterface::ShowNotice(const std::string& caption, const std::string& text) {
  Ask({false, caption, text, syntax_});
}

bool RealUserInterface::AskYesNo(const std::string& caption, const std::string& text) {
  return Ask({true, caption, text, syntax_}) == Answer::kYes;
}

bool RealUserInterface::OnTheDesktop() {
  if (!on_the_desktop_) {
    on_the_desktop_ =
        !platform::HasSystemBeep() && !platform::Terminal::Open() && DesktopDisplayReachable();
    if (*on_the_desktop_) notice_ = std::make_unique<DesktopNotice>(syntax_);
  }
  return *on_the_desktop_;
}

void RealUserInterface::StartBellSound() {
  // One bell at a time: a failure that comes while it rings adds none.
  if (sound_ && sound_->Running()) return;
  sound_.reset();
  const auto start = [](const std::string& path, const std::string& word) {
    platform::RunRequest request;
    request.path = path;
    request.command = {{word}, QuotedArguments({word})};
    platform::Result<platform::StartedTool> started = platform::Start(request);
    return started ? std::make_unique<platform::StartedTool>(std::move(*started)) : nullptr;
  };
  if (const std::optional<std::string> canberra = FindOnSearchPath("canberra-gtk-play", syntax_)) {
    sound_ = start(*canberra, "--id=bell");
    if (sound_) return;
  }
  if (!platform::IsExistingFile(kBellSoundFile)) return;
  if (const std::optional<std::string> paplay = FindOnSearchPath("paplay", syntax_))
    sound_ = start(*paplay, kBellSoundFile);
}

void RealUserInterface::SignalFailure(const FailureWords& words) {
  // The last resort after exhausted memory has no line to leave.
  if (!words.long_line.empty()) platform::WriteDiagnostic(words.long_line);
  notice_state_.failures.push_back(words);
  if (platform::RingTerminalBell()) return;
  if (platform::SystemBeep()) {
    beeped_.push_back(ShortLine(words, kAreaLineUnits, Width::kUtf16Units));
    return;
  }
  if (!OnTheDesktop()) return;
  StartBellSound();
  Offer();
}

void RealUserInterface::ShowProgress(const std::string& video, std::optional<int> percent) {
  if (!OnTheDesktop()) return;
  const std::string name = ShownName(video, syntax_);
  if (name == notice_state_.indexing && percent == notice_state_.percent) return;
  notice_state_.indexing = name;
  notice_state_.percent = percent;
  notice_state_.waiting_videos = 0;
  Offer();
}

void RealUserInterface::KeepUp() {
  if (notice_) notice_->KeepUp();
}

void RealUserInterface::ShowWaiting(const std::string& video, std::size_t videos) {
  if (!OnTheDesktop()) return;
  notice_state_.waiting_videos = videos;
  notice_state_.waiting_video = ShownName(video, syntax_);
  notice_->ShowNow(NoticeTextOf(notice_state_, limits_), false);
}

void RealUserInterface::Offer() { notice_->Offer(NoticeTextOf(notice_state_, limits_)); }

void RealUserInterface::Finish(std::size_t videos) {
  notice_state_.finished = true;
  notice_state_.videos = videos;
  // A word at the end of every start from the desktop that had a video or
  // a failure, whether or not anything was shown before: a start whose
  // videos need no indexer would otherwise end in silence. (A start
  // without any video has had its notice.)
  if ((videos > 0 || !notice_state_.failures.empty()) && OnTheDesktop())
    notice_->ShowNow(NoticeTextOf(notice_state_, limits_), true);
  if (!beeped_.empty()) ShowInTheNotificationArea(beeped_);
  // The bell may ring out, but no player of it outlives the program.
  if (sound_) (void)sound_->Finish(kSoundPatience);
  sound_.reset();
}

void BeepAfterCrash() {
  if (!platform::RingTerminalBell()) platform::SystemBeep();
}
