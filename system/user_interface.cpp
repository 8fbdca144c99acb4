// Notice, question and beep, written once over the ways each system has:
// tried in the order of the tables below, each giving way to the next when
// it cannot reach the user. Windows has message boxes and its beep; POSIX
// has the terminal, a desktop's dialog tools and bell sound, and at last
// standard error, a No and silence.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "platform/files.h"
#include "platform/messages.h"
#include "platform/processes.h"
#include "platform/terminal.h"
#include "platform/text_rules.h"
#include "system/desktop_display.h"
#include "system/real_system.h"
#include "system/tool_lookup.h"
#include "text/text_ops.h"

namespace {

using platform::ProgramEnd;

// The desktop's bell sound, where the freedesktop sound theme is installed.
constexpr char kBellSoundFile[] = "/usr/share/sounds/freedesktop/stereo/bell.oga";
// A dialog waits for the user as long as it takes.
constexpr std::chrono::milliseconds kNoLimit = std::chrono::hours(24 * 365);
// A sound player is left to play on after this; the program does not wait.
constexpr std::chrono::milliseconds kBeepPatience{2000};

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

// A desktop tool of that name, found on the search path, run with exactly
// these words; its end, or "not started" when there is no such tool or no
// desktop whose display it could open.
ProgramEnd RunDesktopTool(const std::string& name, const std::vector<std::string>& words,
                          std::chrono::milliseconds limit, const PathSyntax& syntax,
                          std::string* errors = nullptr) {
  if (!DesktopDisplayReachable()) return ProgramEnd::NotStarted({});
  const std::optional<std::string> path = FindOnSearchPath(name, syntax);
  if (!path) return ProgramEnd::NotStarted({});
  return platform::RunWithArguments(*path, words, limit, errors);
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
Answer AnswerOf(const ProgramEnd& end, const std::string& errors) {
  if (end.kind != ProgramEnd::Kind::kExited) return Answer::kNotShown;
  if (CouldNotOpenTheDisplay(errors)) return Answer::kNotShown;
  if (end.code == 0) return Answer::kYes;
  if (end.code == 1) return Answer::kNo;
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
  const std::optional<bool> yes = platform::ShowMessageBox(m.caption, m.text, m.question);
  if (!yes) return Answer::kNotShown;
  return *yes ? Answer::kYes : Answer::kNo;
}

Answer WithZenity(const Message& m) {
  std::string errors;
  const ProgramEnd end = RunDesktopTool("zenity",
                                        {m.question ? "--question" : "--info", "--no-wrap",
                                         "--title=" + m.caption, "--text=" + WithLineFeeds(m.text)},
                                        kNoLimit, m.syntax, &errors);
  return AnswerOf(end, errors);
}

Answer WithKdialog(const Message& m) {
  std::string errors;
  const ProgramEnd end = RunDesktopTool(
      "kdialog", {"--title", m.caption, m.question ? "--yesno" : "--msgbox", WithLineFeeds(m.text)},
      kNoLimit, m.syntax, &errors);
  return AnswerOf(end, errors);
}

// The last way: no one could be asked, so say what was not asked; a
// question counts as No.
Answer OnStandardError(const Message& m) {
  platform::WriteDiagnostic(platform::ExactSpellingOf(m.caption + ": " + WithLineFeeds(m.text)));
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

// The ways of beeping, in order; true when the beep was given. A desktop
// way that is not there or fails gives way to the next; one still running
// after a while is taken to be sounding. The notifications carry the
// reason, as a notice that stands for the beep.
struct Beep {
  const std::string& reason;
  const PathSyntax& syntax;
};

bool DesktopBeep(const std::string& name, const std::vector<std::string>& words,
                 const PathSyntax& syntax) {
  const ProgramEnd end = RunDesktopTool(name, words, kBeepPatience, syntax);
  return end.kind == ProgramEnd::Kind::kStillRunning ||
         (end.kind == ProgramEnd::Kind::kExited && end.code == 0);
}

bool AtTheTerminal(const Beep&) { return platform::RingTerminalBell(); }

bool WithTheSystemBeep(const Beep&) { return platform::SystemBeep(); }

bool WithTheBellSound(const Beep& b) {
  if (DesktopBeep("canberra-gtk-play", {"--id=bell"}, b.syntax)) return true;
  return platform::IsExistingFile(kBellSoundFile) &&
         DesktopBeep("paplay", {kBellSoundFile}, b.syntax);
}

bool WithANotification(const Beep& b) {
  return DesktopBeep("zenity", {"--notification", "--text=" + b.reason}, b.syntax) ||
         DesktopBeep("notify-send", {"Vidbinder", b.reason}, b.syntax);
}

constexpr bool (*kWaysToBeep[])(const Beep&) = {
    AtTheTerminal,
    WithTheSystemBeep,
    WithTheBellSound,
    WithANotification,
};

}  // namespace

void RealUserInterface::ShowNotice(const std::string& caption, const std::string& text) {
  Ask({false, caption, text, syntax_});
}

bool RealUserInterface::AskYesNo(const std::string& caption, const std::string& text) {
  return Ask({true, caption, text, syntax_}) == Answer::kYes;
}

void RealUserInterface::SignalFailure(const std::string& reason) {
  // The last resort after exhausted memory has no line to leave.
  if (!reason.empty()) platform::WriteDiagnostic(reason);
  for (const auto way : kWaysToBeep)
    if (way({reason, syntax_})) return;
}

void BeepAfterCrash() {
  if (!platform::RingTerminalBell()) platform::SystemBeep();
}
