// End to end on POSIX: where the log lies by the XDG rules, that it is
// private, and how names that are bytes in no certain encoding appear in it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/posix/recording_tool.h"
#include "tests/support/log_lines.h"

namespace e2e {
namespace {

unsigned ModeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The log's lines after their date, time and process id; none where it is
// not a log.
// Whether the locale name is built in the folder that LOCPATH names.
bool LocaleBuilt(const char* name) {
  const char* folder = std::getenv("LOCPATH");
  struct stat info;
  return folder && stat((std::string(folder) + "/" + name + "/LC_CTYPE").c_str(), &info) == 0;
}

Words TextsOf(const std::optional<std::string>& log) {
  Words texts;
  for (const test_files::LogLine& line :
       test_files::LogLinesOf(log.value_or("")).value_or(std::vector<test_files::LogLine>{}))
    texts.push_back(line.text);
  return texts;
}

TEST(PosixLog, TheLogIsWhereXdgStateHomeSaysElseInTheHomeFolder) {
  // "@" stands for the harness's log home, which the rows replace.
  struct Case {
    const char* why;
    Words environment;
    std::string log_dir;  // "" for none anywhere
  } const cases[] = {
      {"a full XDG_STATE_HOME", {"XDG_STATE_HOME=@/xdg"}, "@/xdg/vidbinder/"},
      {"a final slash", {"XDG_STATE_HOME=@/xdg/"}, "@/xdg/vidbinder/"},
      {"no XDG_STATE_HOME", {"XDG_STATE_HOME", "HOME=@/home"}, "@/home/.local/state/vidbinder/"},
      {"an empty one", {"XDG_STATE_HOME=", "HOME=@/home"}, "@/home/.local/state/vidbinder/"},
      // Not beside wherever the program was started.
      {"a relative one", {"XDG_STATE_HOME=state", "HOME=@/home"}, "@/home/.local/state/vidbinder/"},
      {"neither it nor HOME", {"XDG_STATE_HOME", "HOME"}, ""},
      {"a relative HOME", {"XDG_STATE_HOME", "HOME=home"}, ""},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    auto placed = [&h](std::string text) {
      const std::size_t at = text.find('@');
      return at == std::string::npos ? text : text.replace(at, 1, h.LogHome());
    };
    StartConditions conditions;
    for (const std::string& change : c.environment)
      conditions.environment.push_back(placed(change));
    const ProgramRun run = h.Run({video}, false, conditions);
    ExpectQuietAvcJob(h, tools, run, video, "clip.mkv.avs", c.why);
    EXPECT_FALSE(h.ReadFile(h.LogPath())) << c.why << ": not the harness's usual place";
    if (c.log_dir.empty()) {
      EXPECT_EQ(h.KindOf(h.LogHome()), "missing") << c.why;
      continue;
    }
    const std::string dir = placed(c.log_dir);
    const Words texts = TextsOf(h.ReadFile(dir + "vidbinder.log"));
    EXPECT_EQ(texts.empty() ? "" : texts.front(), "Start mit 1 Argument") << c.why;
    EXPECT_EQ(ModeOf(dir), 0700u) << c.why;
    EXPECT_EQ(ModeOf(dir + "vidbinder.log"), 0600u) << c.why;
  }
}

TEST(PosixLog, NamesThatAreNotUtf8AreSpelledOutAndALineBreakEndsNoLine) {
  Harness h;
  const UsualTools tools(h);
  const std::string utf8 = h.AddVideo("F\xC3\xBC.mkv");
  const std::string latin1 = h.AddVideo("F\xFC.mkv");
  const std::string broken = h.VideoDir() + "a\nb.mkv";
  h.MakeDir(utf8 + ".avs");  // neither script can be written
  h.MakeDir(latin1 + ".avs");
  const ProgramRun run = h.Run({utf8, latin1, broken});
  EXPECT_TRUE(EndedWithBeeps(run, 3));
  const std::string spelled = h.VideoDir() + "F\\xfc.mkv";
  const Words texts = TextsOf(h.ReadFile(h.LogPath()));
  const Words prefixes = {
      "vidbinder: " + utf8 + ": kann das Skript " + utf8 + ".avs nicht schreiben: ",
      "vidbinder: " + spelled + ": kann das Skript " + spelled + ".avs nicht schreiben: ",
      "vidbinder: " + h.VideoDir() + "a\\nb.mkv: Pfad unbrauchbar: ",
  };
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Start mit 3 Argumenten");
  for (const std::string& prefix : prefixes) {
    const auto line = std::find_if(texts.begin(), texts.end(), [&](const std::string& text) {
      return text.rfind(prefix, 0) == 0;
    });
    ASSERT_NE(line, texts.end()) << prefix;
    EXPECT_TRUE(LineWithSystemReason(*line, prefix));
  }
}

// A full disk cuts the first line of a start short. Its later lines must
// not be glued to the part, even where the disk has room again before the
// start ends (here the indexer lifts the file size limit that stands for
// the full disk); the next start begins on a line of its own.
TEST(PosixLog, ALineCutShortByAFullDiskIsNeitherContinuedNorGluedTo) {
  const std::string prlimit = "/usr/bin/prlimit";
  if (access(prlimit.c_str(), X_OK) != 0)
    GTEST_SKIP() << "prlimit is not installed (Debian's package util-linux)";
  constexpr long kRoom = 16;  // bytes of the first line that fit
  Harness h;
  const UsualTools tools(h);
  const std::string records = h.VideoDir() + "../indexer records/";
  h.MakeDir(records);
  posix_test::WriteRecordingTool(tools.indexer, records, "exit 0",
                                 prlimit + " --pid $PPID --fsize=unlimited");
  // A log larger than every other file the start writes, which the limit
  // leaves alone.
  std::string before;
  while (before.size() < (64u << 10)) before += "2026-01-01 00:00:00 [1] an old line\n";
  h.MakeDir(h.LogDir());
  h.WriteFile(h.LogPath(), before);
  const std::string video = h.AddVideo("clip.mkv");
  StartConditions full;
  full.file_size_limit = static_cast<long>(before.size()) + kRoom;
  EXPECT_TRUE(EndedWithBeeps(h.Run({video}, false, full), 0));
  ASSERT_EQ(posix_test::RecordsIn(records).size(), 1u) << "the indexer ran";
  const std::string cut = h.ReadFile(h.LogPath()).value_or("").substr(before.size());
  EXPECT_EQ(cut.size(), std::size_t{kRoom}) << "nothing after the part: \"" << cut << "\"";
  EXPECT_EQ(cut.find('\n'), std::string::npos) << cut;

  EXPECT_TRUE(EndedWithBeeps(h.Run({video}), 0));
  const std::string after = h.ReadFile(h.LogPath()).value_or("").substr(before.size());
  ASSERT_EQ(after.substr(0, cut.size() + 1), cut + "\n") << after;
  const Words texts = TextsOf(after.substr(cut.size() + 1));
  EXPECT_EQ(texts.empty() ? "" : texts.front(), "Start mit 1 Argument") << after;
}

// Each start's story ends with a line that says how many videos it took,
// how many failed and how long it took; one that took none says so.
TEST(PosixLog, EveryStartEndsWithALineThatSaysHowItWent) {
  struct Case {
    const char* why;
    Words videos;      // in the video folder; "-" before a name: its script cannot be written
    Words arguments;   // more, as they are
    std::string last;  // the start's last line
  } const cases[] = {
      {"one video", {"clip.mkv"}, {}, "Ende nach <d>: 1 Video, kein Fehler"},
      {"three, one failed", {"a.mkv", "-b.mkv", "c.mkv"}, {}, "Ende nach <d>: 3 Videos, 1 Fehler"},
      {"no video", {}, {}, "Ende nach <d>: kein Video"},
      {"nothing there", {}, {"/no/such/clip.mkv"}, "Ende nach <d>: kein Video, 1 Fehler"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    Words arguments;
    for (const std::string& name : c.videos) {
      const bool fails = name[0] == '-';
      arguments.push_back(h.AddVideo(fails ? name.substr(1) : name));
      if (fails) h.MakeDir(arguments.back() + ".avs");
    }
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    h.Run(arguments);
    Words texts = TextsOf(h.ReadFile(h.LogPath()));
    for (std::string& text : texts) text = WithoutDuration(text);
    ASSERT_FALSE(texts.empty()) << c.why;
    EXPECT_EQ(texts.back(), c.last) << c.why;
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.rfind("Ende ", 0) == 0; }),
              1)
        << c.why;
  }
}

// The built-in template names makeAVIS.exe, a Windows program: a start on
// three videos says once that there is no AVI file here, plainly, and
// nothing in its story reads like an error. Another wrapper that is not
// there is said for each video.
TEST(PosixLog, TheBuiltInTemplatesWindowsWrapperIsToldOncePerStart) {
  Harness h;
  h.AddTool(h.ProgramDir() + "DGAVCIndex.exe");
  const Words videos = {h.AddVideo("a.mkv"), h.AddVideo("b.mkv"), h.AddVideo("c.mkv")};
  EXPECT_TRUE(EndedWithBeeps(h.Run(videos), 0));
  const Words texts = TextsOf(h.ReadFile(h.LogPath()));
  const std::string told =
      "ohne AVI-Wrapper fertig: die eingebaute Vorlage nennt makeAVIS.exe, ein Windows-Programm; "
      "unter Linux entstehen Skript und Index ohne AVI-Datei";
  EXPECT_EQ(std::count(texts.begin(), texts.end(), told), 1) << ::testing::PrintToString(texts);
  for (const std::string& text : texts)
    EXPECT_EQ(text.rfind("vidbinder: ", 0), std::string::npos) << text;

  h.WriteFile(h.SettingsBase() + ".txt", "FFVideoSource(\"%1\")\r\nindexer=\r\nmakeAVIS=avfs\r\n");
  EXPECT_TRUE(EndedWithBeeps(h.Run(videos), 0));
  const Words after = TextsOf(h.ReadFile(h.LogPath()));
  EXPECT_EQ(std::count(after.begin() + static_cast<std::ptrdiff_t>(texts.size()), after.end(),
                       "ohne AVI-Wrapper fertig: avfs gibt es weder neben Vidbinder noch im PATH"),
            3);
}

// The system's words come in the user's language and the character set of
// the user's locale; the own words are German everywhere, on standard error
// spelled plainly where the locale's character set is not UTF-8, in the log
// always in UTF-8.
TEST(PosixLog, TheSystemsWordsAreInTheUsersLanguage) {
  struct Case {
    const char* locale;
    bool empty_folder;   // else a video whose script cannot be written
    std::string said;    // on standard error, after "<program>: <subject>: "
    std::string logged;  // in the log, the same way
  } const cases[] = {
      {"de_DE.UTF-8", false, "kann das Skript <v>.avs nicht schreiben: Ist ein Verzeichnis",
       "kann das Skript <v>.avs nicht schreiben: Ist ein Verzeichnis"},
      {"C.UTF-8", false, "kann das Skript <v>.avs nicht schreiben: Is a directory",
       "kann das Skript <v>.avs nicht schreiben: Is a directory"},
      {"de_DE.ISO-8859-1", true,
       "kein Video im Ordner (nur Dateien direkt darin zaehlen, keine Unterordner)",
       "kein Video im Ordner (nur Dateien direkt darin zählen, keine Unterordner)"},
      {"de_DE.UTF-8", true,
       "kein Video im Ordner (nur Dateien direkt darin zählen, keine Unterordner)",
       "kein Video im Ordner (nur Dateien direkt darin zählen, keine Unterordner)"},
  };
  for (const Case& c : cases) {
    const std::string locale = c.locale;
    if (locale != "C.UTF-8" && !LocaleBuilt(c.locale)) {
      std::cout << "skipped, " << locale << ": not built in the folder LOCPATH names\n";
      continue;
    }
    Harness h;
    const UsualTools tools(h);
    std::string subject = h.VideoDir().substr(0, h.VideoDir().size() - 1);
    if (!c.empty_folder) {
      subject = h.AddVideo("clip.mkv");
      h.MakeDir(subject + ".avs");
    }
    StartConditions in_locale;
    in_locale.environment = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG=" + locale};
    const ProgramRun run = h.Run({subject}, false, in_locale);
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << locale;
    const auto filled = [&subject](std::string text) {
      const std::size_t at = text.find("<v>");
      if (at != std::string::npos) text.replace(at, 3, subject);
      return ProgramName() + ": " + subject + ": " + text;
    };
    EXPECT_EQ(run.reasons, Words{filled(c.said)}) << locale;
    const Words texts = TextsOf(h.ReadFile(h.LogPath()));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), filled(c.logged)), 1)
        << locale << ": " << ::testing::PrintToString(texts);
  }
}

}  // namespace
}  // namespace e2e
