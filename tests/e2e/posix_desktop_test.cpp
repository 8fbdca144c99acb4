// End to end on a Linux desktop: the program started without a terminal,
// as a file manager starts it, on a private session bus whose notification
// server records every call; and at a terminal, where the indexer's own
// output is what the user sees.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/support/file_bytes.h"
#include "tests/support/log_lines.h"

#ifndef VIDBINDER_E2E_NOTIFICATION_SERVER
#error "VIDBINDER_E2E_NOTIFICATION_SERVER must name the recording notification server"
#endif

namespace e2e {
namespace {

// A notification's body line by line, as the record writes it: each line
// break as a backslash and an "n".
Words BodyLines(const std::string& body) {
  Words lines;
  std::size_t from = 0;
  for (std::size_t end; (end = body.find("\\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(body.substr(from, end - from));
  lines.push_back(body.substr(from));
  return lines;
}

using Clock = std::chrono::steady_clock;

// One Notify call the server recorded.
struct Notified {
  std::string replaces_id, id, summary, body, value, timeout;
};

// A session bus of its own (dbus-daemon) with the recording server on it;
// both ended, by their process ids, with the object.
class PrivateDesktop {
 public:
  // hold_until: the file whose making the server waits for before it
  // answers a Notify (notification_server.py's --hold-until), or "".
  explicit PrivateDesktop(const std::string& folder, bool markup = true,
                          const std::string& hold_until = "")
      : bus_(folder + "bus"), record_(folder + "notifications") {
    if (access("/usr/bin/dbus-daemon", X_OK) != 0 || access("/usr/bin/gdbus", X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") != 0) {
      why_not_ = "needs dbus-daemon, gdbus and python3 with dbus and gi";
      return;
    }
    daemon_ = Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--address=unix:path=" + bus_});
    if (!WaitFor(bus_)) {
      why_not_ = "the session bus did not start";
      return;
    }
    Words server = {"/usr/bin/python3", VIDBINDER_E2E_NOTIFICATION_SERVER, record_,
                    markup ? "markup" : "plain"};
    if (!hold_until.empty()) server.push_back("--hold-until=" + hold_until);
    server_ = Spawn(server);
    if (!WaitFor(record_ + ".ready")) why_not_ = "the notification server did not start";
  }
  ~PrivateDesktop() {
    for (const pid_t pid : {server_, daemon_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      int status;
      waitpid(pid, &status, 0);
    }
  }
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  // Why the desktop cannot be had here; "" when it is there.
  const std::string& WhyNot() const { return why_not_; }
  std::string Address() const { return "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus_; }

  // The record's lines of one method ("GetCapabilities", "Held"), each
  // without its method.
  std::vector<std::string> Calls(const std::string& method) const {
    std::vector<std::string> calls;
    std::istringstream lines(test_files::Slurp(record_));
    for (std::string line; std::getline(lines, line);)
      if (line.substr(0, line.find('\t')) == method)
        calls.push_back(line.size() > method.size() ? line.substr(method.size() + 1) : "");
    return calls;
  }

  std::vector<Notified> Notifications() const {
    std::vector<Notified> calls;
    std::istringstream lines(test_files::Slurp(record_));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      if (fields.size() == 8 && fields[0] == "Notify")
        calls.push_back({fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]});
    }
    return calls;
  }

 private:
  // Runs words on the bus, its output and complaints on the null device.
  pid_t Spawn(std::vector<std::string> words) const {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus_).c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  bool WaitFor(const std::string& path) const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (access(path.c_str(), F_OK) != 0) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::string bus_, record_, why_not_;
  pid_t daemon_ = -1, server_ = -1;
};

// The stand-ins' folder, first on the program's PATH.
std::string StandInFolder(const Harness& h) { return h.VideoDir() + "../bin/"; }

StartConditions OnTheDesktop(const Harness& h, const PrivateDesktop& desktop) {
  StartConditions conditions;
  conditions.without_terminal = true;
  conditions.display_reachable = true;
  conditions.environment = {"PATH=" + StandInFolder(h) + ":/usr/bin:/bin", desktop.Address()};
  return conditions;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The calls all named one notification: the first made it, the others
// replaced it.
::testing::AssertionResult OneNotification(const std::vector<Notified>& calls) {
  if (calls.empty()) return ::testing::AssertionFailure() << "no notification";
  if (calls[0].replaces_id != "0") return ::testing::AssertionFailure() << "the first replaces";
  for (const Notified& call : calls)
    if (call.id != calls[0].id || (&call != &calls[0] && call.replaces_id != calls[0].id))
      return ::testing::AssertionFailure() << "another notification: " << call.body;
  return ::testing::AssertionSuccess();
}

TEST(PosixDesktop, FailuresOfAStartGiveOneNotificationNamingEachAndTheQuestionIsGerman) {
  Harness h;
  PrivateDesktop desktop(h.VideoDir() + "../");
  if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
  const UsualTools tools(h);
  h.MakeDir(StandInFolder(h));
  h.AddTool(StandInFolder(h) + "canberra-gtk-play");
  ToolEnding no;
  no.exit_code = 1;
  h.AddTool(StandInFolder(h) + "zenity", no);
  Words videos;
  for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv", "film.avs"})
    videos.push_back(h.AddVideo(name));
  for (std::size_t failing = 0; failing < 3; ++failing) h.MakeDir(videos[failing] + ".avs");

  const auto start = Clock::now();
  const ProgramRun run = h.Run(videos, false, OnTheDesktop(h, desktop));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0);

  const std::vector<Notified> calls = desktop.Notifications();
  EXPECT_TRUE(OneNotification(calls));
  ASSERT_FALSE(calls.empty());
  const Notified& last = calls.back();
  EXPECT_EQ(last.summary, "Vidbinder: 5 Videos, 3 Fehler");
  // Each failure by its short line, the file's name first; then where to
  // read more.
  const Words lines = BodyLines(last.body);
  ASSERT_EQ(lines.size(), 4u) << last.body;
  const char* const failed[] = {"a.mkv", "b.mkv", "c.mkv"};
  for (std::size_t at = 0; at < 3; ++at)
    EXPECT_EQ(lines[at].rfind(std::string(failed[at]) + ": Skript nicht geschrieben: ", 0), 0u)
        << last.body;
  EXPECT_EQ(lines[3], "Details: " + h.LogPath()) << last.body;
  EXPECT_FALSE(Contains(last.body, "d.mkv")) << last.body;
  EXPECT_EQ(last.timeout, "0") << "the failures stay";
  EXPECT_FALSE(h.RunsOf(StandInFolder(h) + "canberra-gtk-play").empty());

  const std::vector<ToolRun> asked = h.RunsOf(StandInFolder(h) + "zenity");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].arguments,
            Words({"--question", "--no-wrap", "--ok-label=Ja", "--cancel-label=Nein",
                   "--title=Vidbinder: AVS Datei",
                   "--text=AVS Datei erkannt.\nSoll nur makeAVIS gestartet werden?"}));
}

TEST(PosixDesktop, TheIndexersProgressIsShownInPlaceAndTheOutcomeAtTheEnd) {
  Harness h;
  PrivateDesktop desktop(h.VideoDir() + "../");
  if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
  const UsualTools tools(h);
  ToolOutput counting;
  counting.progress = {0, 40, 80, 100};
  counting.pause_ms = 400;
  h.AddTool(tools.indexer, {}, counting);
  const std::string video = h.AddVideo("clip.mkv");
  const ProgramRun run = h.Run({video}, false, OnTheDesktop(h, desktop));
  EXPECT_TRUE(run.ended);

  const std::vector<Notified> calls = desktop.Notifications();
  EXPECT_TRUE(OneNotification(calls));
  int with_percent = 0;
  for (const Notified& call : calls) {
    if (call.value == "-") continue;
    ++with_percent;
    EXPECT_EQ(call.body, "clip.mkv wird indexiert: " + call.value + "\u00A0%");
  }
  EXPECT_GE(with_percent, 2);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().body, "clip.mkv wird indexiert …");
  EXPECT_EQ(calls.back().body, "1 Video fertig");
  EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 1u);
}

// A start that waits for another start's indexer says so in its one
// notification, naming the video it has left or counting them; the same
// notification then shows its progress and its outcome.
TEST(PosixDesktop, AStartThatWaitsForItsTurnSaysSoWithItsVideos) {
  struct Case {
    Words names;  // the waiting start's videos
    const char* waiting;
    const char* done;
  } const cases[] = {
      {{"a.mkv", "b.mkv"},
       "2 Videos warten: ein anderer Vidbinder indexiert gerade",
       "2 Videos fertig"},
      {{"a.mkv"}, "a.mkv wartet: ein anderer Vidbinder indexiert gerade", "1 Video fertig"},
  };
  for (const Case& c : cases) {
    Harness h;
    PrivateDesktop desktop(h.VideoDir() + "../");
    if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
    const UsualTools tools(h);
    ToolEnding slow;
    slow.hold_ms = 1000;
    ToolOutput counting;
    counting.progress = {50, 100};
    h.AddTool(tools.indexer, slow, counting);
    Start first{{h.AddVideo("first.mkv")}};
    Start second;
    for (const std::string& name : c.names) second.arguments.push_back(h.AddVideo(name));
    second.after_run_of = tools.indexer;
    second.conditions = OnTheDesktop(h, desktop);
    for (const ProgramRun& run : h.RunStarts({first, second}))
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.waiting;

    const std::vector<Notified> calls = desktop.Notifications();
    EXPECT_TRUE(OneNotification(calls)) << c.waiting;
    ASSERT_GE(calls.size(), 3u) << c.waiting;
    EXPECT_EQ(calls[0].body, c.waiting);
    EXPECT_EQ(calls[1].body, "a.mkv wird indexiert …");
    EXPECT_EQ(calls.back().body, c.done);
    EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 1 + c.names.size()) << c.waiting;
  }
}

// Each failure's line in the notification: the file's name first, then
// what failed and, where there is room, what to do; at most 80 characters,
// a long name cut in its middle with its extension kept. The system's
// words in English here, the locale being C.UTF-8.
TEST(PosixDesktop, EachFailureShowsItsShortLine) {
  const std::string long_name = "Hochzeit von Anna und Bernd im Sommer 2024 Teil 1 final.mkv";
  struct Case {
    const char* why;
    std::string name;  // of the argument, in the video folder; "" the folder itself
    std::function<void(Harness&, const UsualTools&, const std::string& path)> arrange;
    std::string shown;
  } const cases[] = {
      {"script not written", "clip.mkv",
       [](Harness& h, const UsualTools&, const std::string& path) {
         h.AddVideo("clip.mkv");
         h.MakeDir(path + ".avs");
       },
       "clip.mkv: Skript nicht geschrieben: Is a directory – Schreibrecht prüfen"},
      {"a long name, its script not written", long_name,
       [&long_name](Harness& h, const UsualTools&, const std::string& path) {
         h.AddVideo(long_name);
         h.MakeDir(path + ".avs");
       },
       "Hochzeit von Ann…eil 1 final.mkv: Skript nicht geschrieben: Is a directory"},
      {"no indexer", "clip.ts",
       [](Harness& h, const UsualTools&, const std::string&) {
         h.AddVideo("clip.ts");
         h.WriteFile(h.SettingsBase() + ".ts.txt", "X(\"%1\")\r\nindexer=DGIndexNV.exe\r\n");
       },
       "clip.ts: kein Indexer DGIndexNV.exe – installieren oder neben Vidbinder legen"},
      {"an indexer that cannot be run", "clip.mkv",
       [](Harness& h, const UsualTools& tools, const std::string&) {
         h.AddVideo("clip.mkv");
         h.AddBrokenTool(tools.indexer);
       },
       "clip.mkv: DGAVCIndex.exe startet nicht: Exec format error – ausführbar machen"},
      {"an indexer that crashed", "clip.mkv",
       [](Harness& h, const UsualTools& tools, const std::string&) {
         h.AddVideo("clip.mkv");
         ToolEnding crash;
         crash.crashes = true;
         h.AddTool(tools.indexer, crash);
       },
       "clip.mkv: DGAVCIndex.exe abgestürzt (Signal 11)"},
      {"an indexer that wrote no index", "clip.mkv",
       [](Harness& h, const UsualTools&, const std::string&) {
         h.AddVideo("clip.mkv");
         h.WriteFile(
             h.SettingsBase() + ".ini",
             "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e\r\nDGAVCIndex_Index=%1.dga\r\n");
       },
       "clip.mkv: DGAVCIndex.exe schrieb keinen Index – Zeile DGAVCIndex_Index prüfen"},
      {"an index line without the video", "clip.mkv",
       [](Harness& h, const UsualTools&, const std::string&) {
         h.AddVideo("clip.mkv");
         h.WriteFile(
             h.SettingsBase() + ".ini",
             "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e\r\nDGAVCIndex_Index=x.dga\r\n");
       },
       "clip.mkv: Zeile DGAVCIndex_Index unbrauchbar – mit %1 beginnen"},
      {"nothing there", "nosuch.mkv", [](Harness&, const UsualTools&, const std::string&) {},
       "nosuch.mkv: nicht gefunden – Namen prüfen"},
      {"a folder without videos", "", [](Harness&, const UsualTools&, const std::string&) {},
       "videos: kein Video darin – Videos direkt hineinlegen"},
  };
  for (const Case& c : cases) {
    Harness h;
    PrivateDesktop desktop(h.VideoDir() + "../");
    if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
    const UsualTools tools(h);
    const std::string path =
        c.name.empty() ? h.VideoDir().substr(0, h.VideoDir().size() - 1) : h.VideoDir() + c.name;
    c.arrange(h, tools, path);
    StartConditions conditions = OnTheDesktop(h, desktop);
    conditions.environment.insert(conditions.environment.end(),
                                  {"LC_ALL", "LANGUAGE", "LANG=C.UTF-8"});
    const ProgramRun run = h.Run({path}, false, conditions);
    EXPECT_TRUE(run.ended) << c.why;
    const std::vector<Notified> calls = desktop.Notifications();
    ASSERT_FALSE(calls.empty()) << c.why;
    const Words lines = BodyLines(calls.back().body);
    EXPECT_EQ(lines.front(), c.shown) << c.why;
    std::size_t characters = 0;
    for (const char byte : lines.front())
      characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    EXPECT_LE(characters, 80u) << c.why;
  }
}

// A start from the desktop where nothing failed ends with the videos done,
// also where no indexer ran and so nothing was shown before; that last word
// goes away by itself.
TEST(PosixDesktop, AStartWithoutAnIndexerEndsWithItsVideosDone) {
  struct Case {
    Words names;
    const char* done;
  } const cases[] = {
      {{"clip.mkv"}, "1 Video fertig"},
      {{"a.mkv", "b.mkv", "c.mkv"}, "3 Videos fertig"},
  };
  for (const Case& c : cases) {
    Harness h;
    PrivateDesktop desktop(h.VideoDir() + "../");
    if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
    const UsualTools tools(h);
    h.WriteFile(h.SettingsBase() + ".txt", "FFVideoSource(\"%1\")\r\nindexer=\r\n");
    Words videos;
    for (const std::string& name : c.names) videos.push_back(h.AddVideo(name));
    const ProgramRun run = h.Run(videos, false, OnTheDesktop(h, desktop));
    EXPECT_TRUE(run.ended) << c.done;
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << c.done;
    const std::vector<Notified> calls = desktop.Notifications();
    ASSERT_EQ(calls.size(), 1u) << c.done;
    EXPECT_EQ(calls[0].summary, "Vidbinder") << c.done;
    EXPECT_EQ(calls[0].body, c.done);
    EXPECT_EQ(calls[0].timeout, "-1") << c.done;
  }
}

// Markup and C escapes in a name reach the user as the name's own
// characters, through the server's own call and through notify-send, which
// reads C escapes in its body.
TEST(PosixDesktop, ANameShowsAsItIsInTheNotification) {
  struct Case {
    const char* why;
    bool without_gdbus;  // a gdbus that fails stands first on the search path
  } cases[] = {
      {"through gdbus", false},
      {"through notify-send", true},
  };
  for (const Case& c : cases) {
    if (c.without_gdbus && access("/usr/bin/notify-send", X_OK) != 0) {
      std::cout << "skipped, " << c.why << ": needs /usr/bin/notify-send\n";
      continue;
    }
    Harness h;
    PrivateDesktop desktop(h.VideoDir() + "../");
    if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
    const UsualTools tools(h);
    h.MakeDir(StandInFolder(h));
    if (c.without_gdbus) {
      ToolEnding fails;
      fails.exit_code = 1;
      h.AddTool(StandInFolder(h) + "gdbus", fails);
    }
    const std::string video = h.AddVideo("<b>x & y\\n\\101 <a href=z>.mkv\\");
    h.MakeDir(video + ".avs");
    const ProgramRun run = h.Run({video}, false, OnTheDesktop(h, desktop));
    EXPECT_TRUE(run.ended) << c.why;
    const std::vector<Notified> calls = desktop.Notifications();
    ASSERT_FALSE(calls.empty()) << c.why;
    // The record doubles each backslash.
    EXPECT_TRUE(Contains(
        calls.back().body,
        "&lt;b&gt;x &amp; y\\\\n\\\\101 &lt;a href=z&gt;.mkv\\\\: Skript nicht geschrieben: "))
        << c.why << ": " << calls.back().body;
  }
}

// The start's last notification stays until it is closed only where
// something failed; otherwise, like every one before it, it goes away when
// the server likes (expire_timeout -1), through either way of showing it.
TEST(PosixDesktop, TheLastNotificationStaysOnlyWhereSomethingFailed) {
  struct Case {
    const char* why;
    bool without_gdbus;  // a gdbus that fails stands first on the search path
    bool fails;
  } const cases[] = {
      {"through gdbus, done", false, false},
      {"through gdbus, a failure", false, true},
      {"through notify-send, done", true, false},
      {"through notify-send, a failure", true, true},
  };
  for (const Case& c : cases) {
    if (c.without_gdbus && access("/usr/bin/notify-send", X_OK) != 0) {
      std::cout << "skipped, " << c.why << ": needs /usr/bin/notify-send\n";
      continue;
    }
    Harness h;
    PrivateDesktop desktop(h.VideoDir() + "../");
    if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
    const UsualTools tools(h);
    h.MakeDir(StandInFolder(h));
    if (c.without_gdbus) {
      ToolEnding fails;
      fails.exit_code = 1;
      h.AddTool(StandInFolder(h) + "gdbus", fails);
    }
    const std::string video = h.AddVideo("clip.mkv");
    if (c.fails) h.MakeDir(video + ".avs");
    const ProgramRun run = h.Run({video}, false, OnTheDesktop(h, desktop));
    EXPECT_TRUE(run.ended) << c.why;
    const std::vector<Notified> calls = desktop.Notifications();
    EXPECT_TRUE(OneNotification(calls)) << c.why;
    ASSERT_FALSE(calls.empty()) << c.why;
    EXPECT_EQ(calls.back().body.rfind(c.fails ? "clip.mkv: " : "1 Video fertig", 0), 0u)
        << c.why << ": " << calls.back().body;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
      EXPECT_EQ(calls[i].timeout, "-1") << c.why << ": " << calls[i].body;
    EXPECT_EQ(calls.back().timeout, c.fails ? "0" : "-1") << c.why;
  }
}

// At a terminal the indexer's own output shows what it does: no
// notification, whatever the desktop offers.
TEST(PosixDesktop, AtATerminalNoNotificationIsShown) {
  Harness h;
  const UsualTools tools(h);
  h.MakeDir(StandInFolder(h));
  for (const char* name : {"gdbus", "notify-send", "zenity", "canberra-gtk-play"})
    h.AddTool(StandInFolder(h) + name);
  const std::string video = h.AddVideo("clip.mkv");
  h.MakeDir(video + ".avs");
  StartConditions conditions;
  conditions.display_reachable = true;
  conditions.environment = {"PATH=" + StandInFolder(h) + ":/usr/bin:/bin"};
  const ProgramRun run = h.Run({video}, false, conditions);
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  for (const char* name : {"gdbus", "notify-send", "zenity", "canberra-gtk-play"})
    EXPECT_EQ(h.RunsOf(StandInFolder(h) + name), std::vector<ToolRun>{}) << name;
}

// A failed indexer's last line on its standard error says why: it passes
// through to the program's standard error as it comes, and is part of the
// reason line and of the log.
TEST(PosixDesktop, TheIndexersLastErrorLineIsPartOfTheReason) {
  Harness h;
  const UsualTools tools(h);
  ToolEnding crash;
  crash.crashes = true;
  ToolOutput last_words;
  last_words.error_text = "Indexing, please wait...\nIndexing error: no video track\n\n";
  h.AddTool(tools.indexer, crash, last_words);
  const std::string video = h.AddVideo("clip.mkv");
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  // The signal named in the system's words.
  const std::string reason = "vidbinder: " + video + ": " + tools.indexer +
                             " wurde durch Signal 11 beendet (" + strsignal(SIGSEGV) +
                             "): Indexing error: no video track";
  EXPECT_EQ(run.reasons,
            Words({"Indexing, please wait...", "Indexing error: no video track", "", reason}));
  std::vector<std::string> logged;
  for (const test_files::LogLine& line :
       test_files::LogLinesOf(h.ReadFile(h.LogPath()).value_or(""))
           .value_or(std::vector<test_files::LogLine>{}))
    logged.push_back(line.text);
  EXPECT_NE(std::find(logged.begin(), logged.end(), reason), logged.end());
}

// The log's lines, their texts only.
std::vector<std::string> LoggedTexts(const Harness& h) {
  std::vector<std::string> logged;
  for (const test_files::LogLine& line :
       test_files::LogLinesOf(h.ReadFile(h.LogPath()).value_or(""))
           .value_or(std::vector<test_files::LogLine>{}))
    logged.push_back(line.text);
  return logged;
}

// text with every "<video>" in it replaced by video.
std::string WithVideo(std::string text, const std::string& video) {
  for (std::size_t at; (at = text.find("<video>")) != std::string::npos;)
    text.replace(at, 7, video);
  return text;
}

using On = ToolOutput::On;

// A failed indexer's last words, on whichever stream it says them, end the
// reason: on standard error, in the log and in the start's notification.
// ffmsindex writes every message, its errors too, to standard output.
TEST(PosixDesktop, AnIndexerThatSaysWhyOnEitherStreamEndsTheReason) {
  struct Case {
    const char* why;
    std::vector<ToolOutput::Said> said;
    std::string words;  // "": the reason ends with the exit code
    std::string shown;  // the notification's line of it
  } const cases[] = {
      {"ffmsindex that cannot open the video",
       {{On::kOutput, "Indexing, please wait... 0% \r"},
        {On::kOutput, "\nFailed to initialize indexing: Can't open '<video>'\n"}},
       "Failed to initialize indexing: Can't open '<video>'",
       "clip.mkv: DGAVCIndex.exe: Can't open '…/clip.mkv'"},
      {"ffmsindex that cannot write its index",
       {{On::kOutput,
         "Indexing, please wait... 100% \rWriting index... Error writing index: Failed to open "
         "'<video>.ffindex'\n"}},
       "Writing index... Error writing index: Failed to open '<video>.ffindex'",
       "clip.mkv: DGAVCIndex.exe: Failed to open '…/clip.mkv.ffindex'"},
      {"standard error, then standard output",
       {{On::kErrors, "Warning: odd frame\n"}, {On::kOutput, "Error: broken stream\n", 100}},
       "Error: broken stream",
       "clip.mkv: DGAVCIndex.exe: broken stream"},
      {"only progress",
       {{On::kOutput, "Indexing, please wait... 0% \r"}},
       "",
       "clip.mkv: DGAVCIndex.exe endete mit Code 1 – Zeile DGAVCIndex_Param prüfen"},
  };
  for (const Case& c : cases) {
    Harness h;
    PrivateDesktop desktop(h.VideoDir() + "../");
    if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    ToolEnding fails;
    fails.exit_code = 1;
    ToolOutput output;
    for (const ToolOutput::Said& said : c.said)
      output.said.push_back({said.on, WithVideo(said.text, video), said.pause_ms});
    h.AddTool(tools.indexer, fails, output);
    // As the ready templates have it for ffmsindex: only 0 is a success.
    h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile + "DGAVCIndex_SuccessCodes=0\r\n");
    const ProgramRun run = h.Run({video}, false, OnTheDesktop(h, desktop));
    EXPECT_TRUE(run.ended) << c.why;
    const std::string words = WithVideo(c.words, video);
    const std::string reason = "vidbinder: " + video + ": " + tools.indexer +
                               " endete mit Exit-Code 1 (0x00000001)" +
                               (words.empty() ? "" : ": " + words);
    ASSERT_FALSE(run.reasons.empty()) << c.why;
    EXPECT_EQ(run.reasons.back(), reason) << c.why;
    const std::vector<std::string> logged = LoggedTexts(h);
    EXPECT_NE(std::find(logged.begin(), logged.end(), reason), logged.end()) << c.why;
    const std::vector<Notified> calls = desktop.Notifications();
    ASSERT_FALSE(calls.empty()) << c.why;
    EXPECT_EQ(calls.back().body, c.shown + "\\nDetails: " + h.LogPath()) << c.why;
  }
}

// Each common form of an indexer's progress, on its stream, changes the
// notification, each percentage in its turn.
TEST(PosixDesktop, EachFormOfProgressUpdatesTheNotification) {
  struct Case {
    const char* why;
    On on;
    std::string half, whole;
  } const cases[] = {
      {"ffmsindex", On::kOutput, "Indexing, please wait... 50% \r",
       "Indexing, please wait... 100% \r"},
      {"DGIndex", On::kOutput, "DGIndex: [50.00%] elapsed, eta 0:00:01\r",
       "DGIndex: [100%] - FINISHED\n"},
      {"L-SMASH", On::kErrors, "Creating lwi index file 50%\r", "Creating lwi index file 100%\r"},
      {"DGIndexNV", On::kOutput, "50\n", "100\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    PrivateDesktop desktop(h.VideoDir() + "../");
    if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
    const UsualTools tools(h);
    ToolOutput output;
    output.said = {{c.on, c.half}, {c.on, c.whole, 700}, {c.on, "", 700}};
    h.AddTool(tools.indexer, {}, output);
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video}, false, OnTheDesktop(h, desktop));
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    const std::vector<Notified> calls = desktop.Notifications();
    EXPECT_TRUE(OneNotification(calls)) << c.why;
    std::vector<std::string> values;
    for (const Notified& call : calls) {
      if (call.value == "-") continue;
      values.push_back(call.value);
      EXPECT_EQ(call.body, "clip.mkv wird indexiert: " + call.value + "\u00A0%") << c.why;
    }
    EXPECT_EQ(values, Words({"50", "100"})) << c.why;
  }
}

// A notification server that takes its time never holds the indexer up:
// the notification tool runs beside, and the indexer's pipes are read all
// the while. The server holds its answer to a notification that comes
// while the indexer floods its pipe (1 MB/s) until the indexer has written
// all, or for 2 s; the indexer takes as long as it does alone.
TEST(PosixDesktop, ASlowNotificationServerNeverHoldsTheIndexerUp) {
  Harness h;
  const std::string marker = h.VideoDir() + "../flooded";
  PrivateDesktop desktop(h.VideoDir() + "../", true, marker);
  if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
  const UsualTools tools(h);
  const std::string times = h.VideoDir() + "../times";
  // 100 KB of dots and a percentage, 15 times, a tenth of a second apart;
  // its start and end in nanoseconds.
  ToolOutput flood;
  flood.shell = "began=$(date +%s%N); : > '" + marker +
                ".began'; i=0; while [ $i -lt 15 ]; do head -c 100000 /dev/zero | tr '\\0' .; "
                "printf '\\rIndexing, please wait... %d%% ' $((i * 7)); sleep 0.1; i=$((i + 1)); "
                "done; : > '" +
                marker + "'; echo $began $(date +%s%N) >> '" + times + "'";
  h.AddTool(tools.indexer, {}, flood);
  const std::string video = h.AddVideo("clip.mkv");
  const auto took_ms = [&times](std::size_t run) {
    std::istringstream lines(test_files::Slurp(times));
    long long began = 0, ended = 0;
    for (std::size_t at = 0; at <= run; ++at) lines >> began >> ended;
    return (ended - began) / 1000000;
  };

  StartConditions alone;
  alone.without_terminal = true;
  EXPECT_TRUE(EndedWithBeeps(h.Run({video}, false, alone), 0));
  std::remove((marker + ".began").c_str());
  std::remove(marker.c_str());
  const ProgramRun run = h.Run({video}, false, OnTheDesktop(h, desktop));
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(desktop.Calls("Held"), Words{"seen"})
      << "the indexer was held up while a notification was";
  EXPECT_LE(took_ms(1), took_ms(0) + 1000) << "alone it took " << took_ms(0) << " ms";
  EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 1u);
}

// However many videos one start has, and however many of them fail, the
// notification changes a few times a second at most: one notification tool
// for every 300 ms of the start, and the first and the last.
TEST(PosixDesktop, ManyVideosRunAFewNotificationToolsASecond) {
  Harness h;
  PrivateDesktop desktop(h.VideoDir() + "../");
  if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
  // An indexer that says one percentage and ends, and no wrapper: the
  // start's time is the program's and its notifications'.
  const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
  h.WriteFile(indexer, "#!/bin/sh\nprintf 'Indexing, please wait... 100%% \\r'\n");
  std::filesystem::permissions(indexer, std::filesystem::perms::owner_all);
  Words videos;
  for (int i = 0; i < 300; ++i) {
    videos.push_back(h.AddVideo("v" + std::to_string(i) + ".mkv"));
    if (i % 10 == 9) h.MakeDir(videos.back() + ".avs");  // every tenth fails
  }
  const auto start = Clock::now();
  const ProgramRun run = h.Run(videos, false, OnTheDesktop(h, desktop));
  const long long elapsed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_TRUE(run.ended);
  const std::vector<Notified> calls = desktop.Notifications();
  const std::size_t tools_run = calls.size() + desktop.Calls("GetCapabilities").size();
  std::cout << tools_run << " notification tools in " << elapsed_ms << " ms\n";
  EXPECT_LE(tools_run, static_cast<std::size_t>(3 + elapsed_ms / 300));
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(OneNotification(calls));
  EXPECT_EQ(calls.back().summary, "Vidbinder: 300 Videos, 30 Fehler");
  // The first three named, the rest counted.
  const Words lines = BodyLines(calls.back().body);
  ASSERT_EQ(lines.size(), 5u) << calls.back().body;
  EXPECT_EQ(lines[0].rfind("v9.mkv: Skript nicht geschrieben: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2].rfind("v29.mkv: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "und 27 weitere");
  EXPECT_EQ(lines[4], "Details: " + h.LogPath());
}

// An indexer that prints all its percentages at once and then works on
// (writes its index) shows its last percentage while it works, not only
// the first.
TEST(PosixDesktop, ThePercentageOfAnIndexerThatWorksOnIsShownBeforeTheEnd) {
  Harness h;
  PrivateDesktop desktop(h.VideoDir() + "../");
  if (!desktop.WhyNot().empty()) GTEST_SKIP() << desktop.WhyNot();
  const UsualTools tools(h);
  ToolOutput output;
  for (int percent = 0; percent <= 100; percent += 5)
    output.said.push_back(
        {On::kOutput, "Indexing, please wait... " + std::to_string(percent) + "% \r"});
  output.said.push_back({On::kOutput, "\nWriting index... ", 2500});
  h.AddTool(tools.indexer, {}, output);
  const std::string video = h.AddVideo("clip.mkv");
  const ProgramRun run = h.Run({video}, false, OnTheDesktop(h, desktop));
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  const std::vector<Notified> calls = desktop.Notifications();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].value, "100") << calls[calls.size() - 2].body;
  EXPECT_EQ(calls.back().body, "1 Video fertig");
}

}  // namespace
}  // namespace e2e
