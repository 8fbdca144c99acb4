// End to end: the log that each start appends to, where the user's program
// state is kept (the harness points it into its own temporary folder). One
// line per event, "YYYY-MM-DD HH:MM:SS [pid] text": a start with its number
// of arguments, every beep's reason. Other lines may come between them;
// the rows look for theirs. A log that cannot be written changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/support/log_lines.h"

namespace e2e {
namespace {

using test_files::LogLine;

// The lines of a log; a log of any other form fails the test.
std::vector<LogLine> LinesOf(const std::string& log) {
  std::optional<std::vector<LogLine>> lines = test_files::LogLinesOf(log);
  if (!lines) ADD_FAILURE() << "not lines of the log: \"" << log.substr(0, 4096) << "\"";
  return lines.value_or(std::vector<LogLine>{});
}

std::vector<std::string> TextsOf(const std::string& log) {
  std::vector<std::string> texts;
  for (const LogLine& line : LinesOf(log)) texts.push_back(line.text);
  return texts;
}

// The log's texts hold these, in this order, with others between them.
::testing::AssertionResult HoldsInOrder(const std::optional<std::string>& log,
                                        const std::vector<std::string>& wanted) {
  if (!log) return ::testing::AssertionFailure() << "there is no log";
  const std::vector<std::string> texts = TextsOf(*log);
  std::size_t found = 0;
  for (const std::string& text : texts)
    if (found < wanted.size() && text == wanted[found]) ++found;
  if (found == wanted.size()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure()
                 << "no line \"" << wanted[found] << "\" in its place; the log says:";
  for (const std::string& text : texts) failure << "\n  " << text;
  return failure;
}

TEST(EndToEndLog, EachStartAndEveryBeepsReasonAreInTheLog) {
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  h.MakeDir(video + ".avs");  // the script cannot be written
  const ProgramRun failed = h.Run({video, h.AddVideo("other.mkv")});
  EXPECT_TRUE(EndedWithBeeps(failed, 1));
  const std::optional<std::string> log = h.ReadFile(h.LogPath());
  ASSERT_TRUE(log);
  const std::vector<std::string> texts = TextsOf(*log);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Start mit 2 Argumenten");
  // The reason exactly as the user's beep was explained, the system's own
  // words included.
  const std::string prefix =
      ProgramName() + ": " + video + ": kann das Skript " + video + ".avs nicht schreiben: ";
  const auto reason = std::find_if(texts.begin(), texts.end(), [&](const std::string& text) {
    return text.rfind(prefix, 0) == 0;
  });
  ASSERT_NE(reason, texts.end()) << *log;
  EXPECT_TRUE(LineWithSystemReason(*reason, prefix));
  if (Harness::ReasonsObservable()) {
    EXPECT_EQ(ProgramLines(failed), Words{*reason});
  }

  // The next start appends; one without a video says so too.
  const ProgramRun notice = h.Run({});
  EXPECT_EQ(notice.boxes, std::vector<Box>{kMissingVideoNotice});
  const std::optional<std::string> after = h.ReadFile(h.LogPath());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->substr(0, log->size()), *log);
  Words next = TextsOf(after->substr(log->size()));
  for (std::string& text : next) text = WithoutDuration(text);
  EXPECT_EQ(next, (Words{"Start mit 0 Argumenten", "Ende nach <d>: kein Video"}));
}

TEST(EndToEndLog, EachVideosStepsAreInTheLogWithHowTheIndexerEnded) {
  // An MPEG-2 video whose template names DGIndex, which ends with a code
  // that is no success, then an AVC video done; each step names its files
  // exactly (the wrapper as the template names it).
  Harness h;
  const UsualTools tools(h);
  const std::string mpeg2_indexer = h.ProgramDir() + "DGIndex.exe";
  h.AddTool(mpeg2_indexer, {2});
  h.WriteFile(h.SettingsBase() + ".mpg.txt", "MPEG2Source(\"%1.d2v\")\r\nindexer=DGIndex.exe\r\n");
  h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile + "DGIndex_SuccessCodes=0\r\n");
  const std::string failed = h.AddVideo("first.mpg");
  const std::string video = h.AddVideo("clip.mkv");
  EXPECT_TRUE(EndedWithBeeps(h.Run({failed, video}), 1));
  EXPECT_TRUE(HoldsInOrder(
      h.ReadFile(h.LogPath()),
      {"Start mit 2 Argumenten", "Skript geschrieben: " + failed + ".avs",
       "Indexer gestartet: " + mpeg2_indexer + " -OM=2 -IF=[" + failed + "] -OF=[" + failed +
           "] -exit",
       mpeg2_indexer + " endete mit Exit-Code 2 (0x00000002)",
       ProgramName() + ": " + failed + ": " + mpeg2_indexer +
           " endete mit Exit-Code 2 (0x00000002)",
       "Skript geschrieben: " + video + ".avs",
       "Indexer gestartet: " + tools.indexer + " -i \"" + video + "\" -o \"" + video +
           ".dga\" -a -e",
       tools.indexer + " endete mit Exit-Code 0 (0x00000000)",
       "AVI-Wrapper gestartet: makeAVIS.exe -i \"" + video + ".avs\" -v \"" + video + ".avi\""}));
}

TEST(EndToEndLog, AWrapperThatIsNotThereIsLoggedWithoutABeep) {
  Harness h;
  const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
  h.AddTool(indexer);
  const std::string video = h.AddVideo("clip.mkv");
  EXPECT_TRUE(EndedWithBeeps(h.Run({video}), 0));
  const std::vector<std::string> texts = TextsOf(h.ReadFile(h.LogPath()).value_or(""));
  ASSERT_GE(texts.size(), 2u);
  // Said plainly, as what was done, not as an error (the words differ by
  // system: where a Windows program cannot run, that is what it says).
  const std::string& said = texts[texts.size() - 2];
  EXPECT_EQ(said.rfind("ohne AVI-Wrapper fertig: ", 0), 0u) << said;
  EXPECT_NE(said.find("makeAVIS.exe"), std::string::npos) << said;
  EXPECT_EQ(WithoutDuration(texts.back()), "Ende nach <d>: 1 Video, kein Fehler");
}

TEST(EndToEndLog, ALogOfSeveralMiBIsMovedAsideAndBegunAnew) {
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  std::string large;
  while (large.size() < (3u << 20))
    large += "2026-01-01 00:00:00 [1] " + std::to_string(large.size()) + " an old line\n";
  h.MakeDir(h.LogDir());
  h.WriteFile(h.LogPath(), large);
  h.WriteFile(h.LogPath() + ".1", "the log moved aside before\n");

  ExpectQuietAvcJob(h, tools, h.Run({video}), video, "clip.mkv.avs", "moved aside");
  EXPECT_EQ(h.ReadFile(h.LogPath() + ".1"), large);
  const std::optional<std::string> log = h.ReadFile(h.LogPath());
  EXPECT_TRUE(HoldsInOrder(log, {"Start mit 1 Argument"}));
  EXPECT_LT(log.value_or(large).size(), 64u << 10);

  // The new log is small: the next start appends to it.
  ExpectQuietAvcJob(h, tools, h.Run({video}), video, "clip.mkv.avs", "appended");
  EXPECT_EQ(h.ReadFile(h.LogPath() + ".1"), large);
  EXPECT_TRUE(
      HoldsInOrder(h.ReadFile(h.LogPath()), {"Start mit 1 Argument", "Start mit 1 Argument"}));
}

TEST(EndToEndLog, ALogThatCannotBeWrittenChangesNothingElse) {
  // Each arranges what stands in the log's way; "" when it did, else why it
  // cannot be here. Whatever stood there is still there afterwards.
  struct Case {
    const char* why;
    std::function<std::string(Harness&)> arrange;
    StartConditions conditions{};
  } const cases[] = {
      {"a file where the log's folder should be",
       [](Harness& h) {
         h.MakeDir(h.LogHome());
         h.WriteFile(h.LogDir().substr(0, h.LogDir().size() - 1), "a file\n");
         return std::string();
       }},
      {"a file where the folder above it should be",
       [](Harness& h) {
         h.WriteFile(h.LogHome(), "a file\n");
         return std::string();
       }},
      {"a folder where the log should be",
       [](Harness& h) {
         h.MakeDir(h.LogPath());
         return std::string();
       }},
      {"a link to another file where the log should be",
       [](Harness& h) {
         h.MakeDir(h.LogDir());
         h.WriteFile(h.LogDir() + "target", "the user's own file\n");
         // Wine's says it made one and makes nothing.
         return h.MakeSymlink(h.LogPath(), h.LogDir() + "target") &&
                        h.KindOf(h.LogPath()).rfind("link", 0) == 0
                    ? std::string()
                    : std::string("no link can be made here");
       }},
      {"a FIFO nobody reads where the log should be",
       [](Harness& h) {
         h.MakeDir(h.LogDir());
         return h.MakeFifo(h.LogPath()) ? std::string() : std::string("no FIFO can be made here");
       }},
      {"a read-only folder with the log in it",
       [](Harness& h) {
         h.MakeDir(h.LogDir());
         h.WriteFile(h.LogPath(), "2026-01-01 00:00:00 [1] an old line\n");
         return h.MakeFolderReadOnly(h.LogDir())
                    ? std::string()
                    : std::string("no folder can be made unwritable here");
       }},
      // A file size limit below the log's size stands in for a full disk.
      {"a full disk",
       [](Harness& h) {
         if (!Harness::StartConditionsAvailable())
           return std::string("a file size limit on the program cannot be set here");
         h.MakeDir(h.LogDir());
         h.WriteFile(h.LogPath(), std::string(64 << 10, 'x'));
         return std::string();
       },
       StartConditions{32 << 10}},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string cannot = c.arrange(h);
    if (!cannot.empty()) {
      std::cout << "skipped, " << c.why << ": " << cannot << "\n";
      continue;
    }
    const auto in_the_way = [&h] {
      std::map<std::string, std::string> kinds;
      for (const std::string& path : {h.LogHome(), h.LogDir().substr(0, h.LogDir().size() - 1),
                                      h.LogPath(), h.LogDir() + "target"})
        kinds[path] = h.KindOf(path) + " " + h.ReadFile(path).value_or("");
      return kinds;
    };
    const auto before = in_the_way();
    const ProgramRun run = h.Run({video}, false, c.conditions);
    ExpectQuietAvcJob(h, tools, run, video, "clip.mkv.avs", c.why);
    EXPECT_EQ(ProgramLines(run), Words{}) << c.why;
    EXPECT_EQ(in_the_way(), before) << c.why;
  }
}

TEST(EndToEndLog, StartsAtOnceNeverMixTheirLines) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  constexpr int kRuns = 8;
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  h.MakeDir(video + ".avs");  // each run beeps, with its reason
  for (const ProgramRun& run : h.RunTogether({video}, kRuns)) EXPECT_TRUE(EndedWithBeeps(run, 1));
  const std::optional<std::string> log = h.ReadFile(h.LogPath());
  ASSERT_TRUE(log);
  std::map<std::string, Words> by_process;
  for (const LogLine& line : LinesOf(*log)) by_process[line.process_id].push_back(line.text);
  EXPECT_EQ(by_process.size(), static_cast<std::size_t>(kRuns));
  const std::string prefix =
      ProgramName() + ": " + video + ": kann das Skript " + video + ".avs nicht schreiben: ";
  for (const auto& [process, texts] : by_process) {
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Start mit 1 Argument") << process;
    EXPECT_EQ(WithoutDuration(texts.back()), "Ende nach <d>: 1 Video, 1 Fehler") << process;
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& text) { return text.rfind(prefix, 0) == 0; }),
              1)
        << process;
  }
}

}  // namespace
}  // namespace e2e
