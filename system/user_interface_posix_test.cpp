// Tests of the POSIX user interface in a desktop session without a terminal.
// Each case runs in a child in a session of its own (so /dev/tty cannot be
// opened), with a display that answers (a stand-in server at the socket
// named in WAYLAND_DISPLAY) and PATH holding only stand-in dialog and sound
// tools that log how they were called and end as told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "system/user_interface.h"
#include "tests/posix/display_server.h"
#include "tests/posix/scratch_folder.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCaption[] = "Vidbinder: AVS Datei";
constexpr char kText[] = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
constexpr char kLines[] = "AVS Datei erkannt.\nSoll nur makeAVIS gestartet werden?";
constexpr char kBellSoundFile[] = "/usr/share/sounds/freedesktop/stereo/bell.oga";

using test_files::Slurp;

// The way a test's desktop looks to the program.
enum class Display {
  kNone,         // neither DISPLAY nor WAYLAND_DISPLAY
  kReachable,    // WAYLAND_DISPLAY names a socket whose server answers
  kUnreachable,  // DISPLAY names an X display nothing serves (a stale DISPLAY)
};

// What a child saw: the value its body returned, what it wrote to standard
// error, and the stand-ins' log (one line per run: name, then [argument]s).
struct Outcome {
  int result = -1;
  std::string stderr_text;
  std::string log;
};

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = posix_test::MakeScratchFolder("vidbinder-desktop");
    fs::create_directory(dir_ + "bin");
    // A display server that answers.
    display_ = std::make_unique<posix_test::DisplayServer>(dir_ + "wayland-0",
                                                           posix_test::DisplayReply::kAnswers);
  }
  void TearDown() override {
    display_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // No stand-in and an empty log, for the next case of a table.
  void RemoveTools() {
    fs::remove_all(dir_ + "bin");
    fs::remove(dir_ + "log");
    fs::create_directory(dir_ + "bin");
  }

  // A stand-in named name on the child's PATH that logs its run, then runs
  // ending (shell code).
  void AddTool(const std::string& name, const std::string& ending) {
    const std::string path = dir_ + "bin/" + name;
    const std::string log = "'" + dir_ + "log'";
    // One write per run, so that tools running side by side never mix
    // their lines.
    const std::string record =
        "line=$(printf '%s' '" + name + "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done)";
    test_files::WriteBytes(path, "#!/bin/sh\n" + record + "\nprintf '%s\\n' \"$line\" >> " + log +
                                     "\n" + ending + "\n");
    chmod(path.c_str(), 0755);
  }

  // Runs body in a child without a controlling terminal, with PATH holding
  // only the stand-ins, on the display given.
  Outcome InDesktopChild(const std::function<int()>& body, Display display = Display::kReachable) {
    const std::string path = dir_ + "bin";
    const std::string errors = dir_ + "stderr";
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      setsid();
      setenv("PATH", path.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("DISPLAY");
      if (display == Display::kReachable)
        setenv("WAYLAND_DISPLAY", (dir_ + "wayland-0").c_str(), 1);
      if (display == Display::kUnreachable) setenv("DISPLAY", absent_display_.Name().c_str(), 1);
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(120);
      if (open("/dev/tty", O_RDWR | O_NOCTTY) >= 0) _exit(121);  // must not have one
      _exit(body());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    outcome.result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.stderr_text = Slurp(errors);
    outcome.log = Slurp(dir_ + "log");
    return outcome;
  }

  std::string dir_;  // ends in "/"
  std::unique_ptr<posix_test::DisplayServer> display_;
  posix_test::AbsentDisplay absent_display_;  // a stale DISPLAY
};

// The buttons are German, like the text.
const std::string kZenityQuestion =
    std::string("zenity [--question] [--no-wrap] [--ok-label=Ja] [--cancel-label=Nein] [--title=") +
    kCaption + "] [--text=" + kLines + "]\n";
const std::string kKdialogQuestion = std::string("kdialog [--title] [") + kCaption +
                                     "] [--yes-label] [Ja] [--no-label] [Nein] [--yesno] [" +
                                     kLines + "]\n";
// text's lines, sorted.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

const std::string kUnasked = std::string(kCaption) + ": " + kLines + "\n";

// A failure's words: its short line "<name>: <what>", its long line.
FailureWords Words(const std::string& name, const std::string& what, const std::string& long_line) {
  FailureWords words;
  words.name = name;
  words.what = what;
  words.long_line = long_line;
  return words;
}

const FailureWords kScriptNotWritten =
    Words("clip.mkv", "Skript nicht geschrieben: Permission denied",
          "vidbinder: /v/clip.mkv: kann das Skript /v/clip.mkv.avs nicht schreiben: Permission "
          "denied");

TEST_F(DesktopTest, OnlyARealNoIsANoAndADialogNotShownGivesWayToTheNext) {
  constexpr char kAbsent[] = "";
  constexpr char kCrash[] = "ulimit -c 0; kill -s SEGV $$";
  struct Case {
    const char* why;
    std::string zenity, kdialog;  // the stand-in's ending; kAbsent: not there
    int yes;
    std::string log, stderr_text;
  } cases[] = {
      {"zenity: Yes", "exit 0", "exit 0", 1, kZenityQuestion, ""},
      {"zenity: No", "exit 1", "exit 0", 0, kZenityQuestion, ""},
      {"zenity not shown, kdialog: Yes", "exit 5", "exit 0", 1, kZenityQuestion + kKdialogQuestion,
       ""},
      {"zenity error, kdialog: No", "exit 255", "exit 1", 0, kZenityQuestion + kKdialogQuestion,
       ""},
      {"zenity crashed, kdialog: Yes", kCrash, "exit 0", 1, kZenityQuestion + kKdialogQuestion, ""},
      {"no zenity, kdialog: Yes", kAbsent, "exit 0", 1, kKdialogQuestion, ""},
      {"neither shows it", "exit 5", "exit 2", 0, kZenityQuestion + kKdialogQuestion, kUnasked},
      {"neither there", kAbsent, kAbsent, 0, "", kUnasked},
      // A display whose server refuses this user: zenity says so, with the
      // exit code of a No.
      {"zenity cannot open the display, kdialog: Yes",
       "echo '(zenity): Gtk-WARNING: cannot open display: :77' >&2; exit 1", "exit 0", 1,
       kZenityQuestion + kKdialogQuestion, ""},
      {"kdialog cannot either", "echo 'cannot open display: :77' >&2; exit 1",
       "echo 'qt.qpa.xcb: could not connect to display :77' >&2; exit 1", 0,
       kZenityQuestion + kKdialogQuestion, kUnasked},
  };
  for (const Case& c : cases) {
    RemoveTools();
    if (!c.zenity.empty()) AddTool("zenity", c.zenity);
    if (!c.kdialog.empty()) AddTool("kdialog", c.kdialog);
    const Outcome outcome = InDesktopChild([] {
      RealUserInterface ui(kPosixPaths);
      return ui.AskYesNo(kCaption, kText) ? 1 : 0;
    });
    EXPECT_EQ(outcome.result, c.yes) << c.why;
    EXPECT_EQ(outcome.log, c.log) << c.why;
    EXPECT_EQ(outcome.stderr_text, c.stderr_text) << c.why;
  }
}

TEST_F(DesktopTest, AZenityThatCannotBeExecutedGivesWayToKdialog) {
  test_files::WriteBytes(dir_ + "bin/zenity", "this is not a program\n");
  chmod((dir_ + "bin/zenity").c_str(), 0755);
  AddTool("kdialog", "exit 0");
  const Outcome outcome =
      InDesktopChild([] { return RealUserInterface(kPosixPaths).AskYesNo(kCaption, kText); });
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.log, kKdialogQuestion);
}

// Without a display no dialog or sound tool can show anything: none is
// tried. A stale DISPLAY, whose server is gone, is no display either:
// Debian's zenity then fails with "cannot open display" and the same exit
// status as a No, which would lose the notice and never try kdialog.
TEST_F(DesktopTest, WithoutADisplayThatTakesConnectionsNoDesktopToolIsTried) {
  for (const Display display : {Display::kNone, Display::kUnreachable}) {
    RemoveTools();
    AddTool("zenity", "exit 1");
    AddTool("kdialog", "exit 1");
    AddTool("canberra-gtk-play", "exit 0");
    const Outcome outcome = InDesktopChild(
        [] {
          RealUserInterface ui(kPosixPaths);
          ui.SignalFailure(kScriptNotWritten);
          ui.ShowNotice("Vidbinder Information", "Videodatei als Parameter erforderlich.");
          return ui.AskYesNo(kCaption, kText) ? 1 : 0;
        },
        display);
    const bool stale = display == Display::kUnreachable;
    EXPECT_EQ(outcome.result, 0) << stale;
    EXPECT_EQ(outcome.log, "") << stale;
    EXPECT_EQ(outcome.stderr_text,
              kScriptNotWritten.long_line +
                  "\nVidbinder Information: Videodatei als Parameter erforderlich.\n" + kUnasked)
        << stale;
  }
}

TEST_F(DesktopTest, ANoticeNotShownGoesToTheNextWayAndLastToStandardError) {
  AddTool("zenity", "exit 5");
  AddTool("kdialog", "exit 3");
  const Outcome outcome = InDesktopChild([] {
    RealUserInterface(kPosixPaths)
        .ShowNotice("Vidbinder Information", "Videodatei als Parameter erforderlich.");
    return 0;
  });
  EXPECT_EQ(outcome.log,
            "zenity [--info] [--no-wrap] [--title=Vidbinder Information] "
            "[--text=Videodatei als Parameter erforderlich.]\n"
            "kdialog [--title] [Vidbinder Information] [--msgbox] "
            "[Videodatei als Parameter erforderlich.]\n");
  EXPECT_EQ(outcome.stderr_text, "Vidbinder Information: Videodatei als Parameter erforderlich.\n");
}

// The beep of a failure: its reason goes to standard error, the desktop's
// bell sound is started, and the start's one notification names the
// failures: through the server's own call, else notify-send, else, at the
// end only, zenity. Each tool here answers as a server would.
TEST_F(DesktopTest, AFailureStartsTheBellAndTheStartsOneNotificationNamesIt) {
  const bool theme = fs::is_regular_file(kBellSoundFile);
  FailureWords words = Words("a b.mkv", "DGIndex.exe startet nicht: Exec format error",
                             "vidbinder: /v/a b.mkv: kann /t/DGIndex.exe nicht starten: Exec "
                             "format error");
  words.to_do = "Indexer prüfen";
  words.what_says_why = true;
  const std::string& reason = words.long_line;
  // The notice shows the short line; the summary counts the failures, and
  // at the end the videos too.
  const std::string shown =
      "a b.mkv: DGIndex.exe startet nicht: Exec format error – Indexer prüfen";
  const std::string running = "Vidbinder: 1 Fehler", ended = "Vidbinder: 1 Video, 1 Fehler";
  const std::string gdbus_answer =
      "case \"$8\" in *GetCapabilities) echo \"(['body', 'body-markup'],)\";; "
      "*) echo '(uint32 7,)';; esac";
  const std::string capabilities =
      "gdbus [call] [--session] [--dest] [org.freedesktop.Notifications] [--object-path] "
      "[/org/freedesktop/Notifications] [--method] "
      "[org.freedesktop.Notifications.GetCapabilities]\n";
  const auto notify = [](const std::string& id, const std::string& summary, const std::string& body,
                         const std::string& timeout) {
    return "gdbus [call] [--session] [--dest] [org.freedesktop.Notifications] [--object-path] "
           "[/org/freedesktop/Notifications] [--method] [org.freedesktop.Notifications.Notify] "
           "['Vidbinder'] [uint32 " +
           id + "] [''] ['" + summary + "'] ['" + body + "'] [@as []] [@a{sv} {}] [int32 " +
           timeout + "]\n";
  };
  const std::string canberra = "canberra-gtk-play [--id=bell]\n";
  const std::string paplay = std::string("paplay [") + kBellSoundFile + "]\n";
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> tools;  // name, ending
    std::string log;
  } cases[] = {
      {"canberra and gdbus",
       {{"canberra-gtk-play", "exit 0"}, {"paplay", "exit 0"}, {"gdbus", gdbus_answer}},
       canberra + capabilities + notify("0", running, shown, "-1") +
           notify("7", ended, shown, "0")},
      {"paplay when there is no canberra",
       {{"paplay", "exit 0"}, {"notify-send", "echo 9"}},
       (theme ? paplay : "") + "notify-send [--app-name=Vidbinder] [--print-id] [--] [" + running +
           "] [" + shown +
           "]\n"
           "notify-send [--app-name=Vidbinder] [--print-id] [--replace-id=9] "
           "[--expire-time=0] [--] [" +
           ended + "] [" + shown + "]\n"},
      {"no server: zenity at the end",
       {{"gdbus", "exit 1"}, {"notify-send", "exit 1"}, {"zenity", "exit 0"}},
       capabilities + "notify-send [--app-name=Vidbinder] [--print-id] [--] [" + running + "] [" +
           shown + "]\nzenity [--notification] [--text=" + ended + "\n" + shown + "]\n"},
      {"nothing at all", {}, ""},
  };
  for (const Case& c : cases) {
    RemoveTools();
    for (const auto& [name, ending] : c.tools) AddTool(name, ending);
    const Outcome outcome = InDesktopChild([&words] {
      RealUserInterface ui(kPosixPaths);
      ui.SignalFailure(words);
      ui.Finish(1);
      return 0;
    });
    EXPECT_EQ(outcome.result, 0) << c.why;
    // The player runs beside the notification tools: its line may come
    // anywhere.
    EXPECT_EQ(SortedLines(outcome.log), SortedLines(c.log)) << c.why;
    EXPECT_EQ(outcome.stderr_text, reason + "\n") << c.why;
  }
}

// The Notify calls in a log of gdbus runs: the id replaced, the body and
// the hints of each.
std::vector<std::string> NotifyCalls(const std::string& log_text) {
  std::vector<std::string> shown;
  std::istringstream log(log_text);
  for (std::string line; std::getline(log, line);) {
    // gdbus [call] ... [Notify] [app] [id] [icon] [summary] [body] [actions] [hints] [timeout]
    std::vector<std::string> words;
    const std::string inner = line.substr(7, line.size() - 8);
    for (std::size_t at = 0, end; at <= inner.size(); at = end + 3) {
      end = std::min(inner.find("] [", at), inner.size());
      words.push_back(inner.substr(at, end - at));
    }
    if (words.size() == 16 && words[7] == "org.freedesktop.Notifications.Notify")
      shown.push_back(words[9] + " " + words[12] + " " + words[14]);
  }
  return shown;
}

// Waiting, then indexing: each a change of the one notification, at most
// a few a second: what comes within moments of the last show waits, the
// newest replacing what waited, and the end says "fertig".
TEST_F(DesktopTest, WaitingAndProgressReplaceTheOneNotificationAFewTimesASecondAtMost) {
  AddTool("gdbus",
          "case \"$8\" in *GetCapabilities) echo \"(['body'],)\";; *) echo '(uint32 3,)';; esac");
  const Outcome outcome = InDesktopChild([] {
    RealUserInterface ui(kPosixPaths);
    ui.ShowWaiting("/v/a b.mkv", 2);              // before the start waits: at once
    ui.ShowProgress("/v/a b.mkv", std::nullopt);  // within moments of the last: waits
    ui.ShowProgress("/v/a b.mkv", 10);            // replaces what waits
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ui.ShowProgress("/v/a b.mkv", 20);  // its time has come
    ui.ShowProgress("/v/a b.mkv", 20);  // no change
    ui.Finish(2);
    return 0;
  });
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(NotifyCalls(outcome.log),
            (std::vector<std::string>{
                "uint32 0 '2 Videos warten: ein anderer Vidbinder indexiert gerade' @a{sv} {}",
                "uint32 3 'a b.mkv wird indexiert: 20\u00A0%' {'value': <int32 20>}",
                "uint32 3 '2 Videos fertig' @a{sv} {}",
            }));
}

// A notification tool that takes its time runs beside: no call of the
// interface waits for it, what comes meanwhile waits for it to end, and
// the newest of that is shown, once, after it; the last word comes last.
TEST_F(DesktopTest, ASlowNotificationToolHoldsNoCallUpAndTheNewestComesAfterIt) {
  AddTool("gdbus",
          "case \"$8\" in *GetCapabilities) echo \"(['body'],)\";; "
          "*) /bin/sleep 1; echo '(uint32 3,)';; esac");
  const Outcome outcome = InDesktopChild([] {
    RealUserInterface ui(kPosixPaths);
    long long slowest_ms = 0;
    const auto timed = [&slowest_ms](const std::function<void()>& call) {
      const auto start = std::chrono::steady_clock::now();
      call();
      slowest_ms =
          std::max<long long>(slowest_ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
    };
    timed([&ui] { ui.ShowProgress("/v/a.mkv", std::nullopt); });
    for (int percent = 10; percent <= 100; percent += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      timed([&ui, percent] { ui.ShowProgress("/v/a.mkv", percent); });
      timed([&ui] { ui.KeepUp(); });
    }
    // Kept up as a run does, until the first show has ended and the
    // newest has begun.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
      timed([&ui] { ui.KeepUp(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ui.Finish(1);
    return slowest_ms < 200 ? 0 : 1;
  });
  EXPECT_EQ(outcome.result, 0) << "a call waited for the tool";
  EXPECT_EQ(NotifyCalls(outcome.log),
            (std::vector<std::string>{
                "uint32 0 'a.mkv wird indexiert …' @a{sv} {}",
                "uint32 3 'a.mkv wird indexiert: 100\u00A0%' {'value': <int32 100>}",
                "uint32 3 '1 Video fertig' @a{sv} {}",
            }));
}

// Three failures in one start: one bell at a time, one notification
// replaced in place, every tool ended, all within a few seconds however
// long the player and the notification tool would take.
TEST_F(DesktopTest, NeitherAHungPlayerNorAHungNotificationToolHoldsTheStartUp) {
  const std::string pids = dir_ + "pids";
  const std::string hang = "echo $$ >> '" + pids + "'; exec /bin/sleep 60";
  AddTool("canberra-gtk-play", hang);
  AddTool("gdbus", hang);
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = InDesktopChild([] {
    RealUserInterface ui(kPosixPaths);
    for (const char* name : {"a", "b", "c"}) ui.SignalFailure(Words(name, "fehlgeschlagen", name));
    ui.Finish(3);
    return 0;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  // The player runs beside the notification tool: their lines come in
  // either order.
  EXPECT_EQ(
      SortedLines(outcome.log),
      (std::vector<std::string>{"canberra-gtk-play [--id=bell]",
                                "gdbus [call] [--session] [--dest] [org.freedesktop.Notifications] "
                                "[--object-path] [/org/freedesktop/Notifications] [--method] "
                                "[org.freedesktop.Notifications.GetCapabilities]"}))
      << "a hung way is not tried again";
  std::istringstream started(Slurp(pids));
  for (std::string pid; started >> pid;)
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << "left running: " << pid;
}

// Reason lines go to standard error even where nobody reads it (a
// launcher that holds the other end of a pipe and never empties it): the
// start is not held up for ever, nor for long at each failure.
TEST(PosixUserInterface, AReasonLineNeverHoldsTheStartUpOnAStandardErrorNobodyReads) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (write(ends[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(ends[1], F_SETFL, 0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (dup2(ends[1], STDERR_FILENO) < 0) _exit(120);
    RealUserInterface ui(kPosixPaths);
    for (const char* video : {"a", "b", "c", "d", "e"})
      ui.SignalFailure(
          Words(video, "nicht gefunden",
                std::string("vidbinder: /v/") + video + ".mkv: Datei oder Ordner nicht gefunden"));
    ui.Finish(5);
    _exit(0);
  }
  int status = -1;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(ends[0]);
  close(ends[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "held up";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
