// End to end: several starts at once. Of all the starts of a user, one at
// a time runs its indexer; the others wait for their turns, and neither a
// killed start nor a wrapper that runs on holds up the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "tests/e2e/harness.h"
#include "tests/e2e/log_of_starts.h"
#include "tests/e2e/scenario.h"
#include "tests/support/log_lines.h"

namespace e2e {
namespace {

// Each video indexed once, none while another indexer ran.
void ExpectIndexedOnceEachAlone(const Harness& h, const UsualTools& tools, const Words& videos) {
  std::map<std::string, int> indexed;
  for (const ToolRun& run : h.RunsOf(tools.indexer)) {
    EXPECT_FALSE(run.overlapped) << "two indexers at once, one of them on " << run.arguments[1];
    ++indexed[run.arguments.size() > 1 ? run.arguments[1] : std::string()];
  }
  std::map<std::string, int> once;
  for (const std::string& video : videos) once[video] = 1;
  EXPECT_EQ(indexed, once);
  EXPECT_EQ(h.RunsOf(tools.wrapper).size(), videos.size());
}

TEST(EndToEndTurns, StartsAtOnceIndexOneVideoAtATimeEachOnce) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  Harness h;
  ToolEnding slow;
  slow.hold_ms = 200;
  const UsualTools tools(h, slow);
  std::vector<Start> starts;
  Words videos;
  for (const char* pair : {"a", "b", "c"}) {
    Start start;
    for (const char* n : {"1", "2"}) {
      videos.push_back(h.AddVideo(std::string(pair) + n + ".mkv"));
      start.arguments.push_back(videos.back());
    }
    starts.push_back(start);
  }
  for (const ProgramRun& run : h.RunStarts(starts)) EXPECT_TRUE(EndedWithBeeps(run, 0));
  ExpectIndexedOnceEachAlone(h, tools, videos);
  for (const std::string& video : videos)
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << video;
}

// The log of twenty starts at once: each start's lines whole and its own,
// "waits for its turn" among them for those that waited.
TEST(EndToEndTurns, TwentyStartsAtOnceAllEndEachVideoIndexedOnceAndTheLogUnmixed) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  constexpr int kStarts = 20;
  Harness h;
  ToolEnding slow;
  slow.hold_ms = 30;
  const UsualTools tools(h, slow);
  std::vector<Start> starts;
  Words videos;
  for (int i = 0; i < kStarts; ++i) {
    videos.push_back(h.AddVideo("clip" + std::to_string(i) + ".mkv"));
    starts.push_back({{videos.back()}});
  }
  for (const ProgramRun& run : h.RunStarts(starts)) EXPECT_TRUE(EndedWithBeeps(run, 0));
  ExpectIndexedOnceEachAlone(h, tools, videos);
  const std::optional<std::string> log = h.ReadFile(h.LogPath());
  ASSERT_TRUE(log);
  const std::optional<std::vector<test_files::LogLine>> lines = test_files::LogLinesOf(*log);
  ASSERT_TRUE(lines) << "a line of the log is not whole: " << *log;
  std::map<std::string, Words> by_start;
  for (const test_files::LogLine& line : *lines) by_start[line.process_id].push_back(line.text);
  EXPECT_EQ(by_start.size(), std::size_t{kStarts});
  // Each start's lines are its own: its start, its video's steps, perhaps
  // its wait, its end, each whole.
  for (const auto& [start, texts] : by_start) {
    EXPECT_EQ(texts.front(), "Start mit 1 Argument") << start;
    const auto video = std::find_if(videos.begin(), videos.end(), [&](const std::string& v) {
      return std::find(texts.begin(), texts.end(), "Skript geschrieben: " + v + ".avs") !=
             texts.end();
    });
    ASSERT_NE(video, videos.end()) << start;
    const std::set<std::string> known{
        "Start mit 1 Argument",
        "wartet: ein anderer Start indexiert gerade",
        "Skript geschrieben: " + *video + ".avs",
        "Indexer gestartet: " + tools.indexer + " -i \"" + *video + "\" -o \"" + *video +
            ".dga\" -a -e",
        tools.indexer + " endete mit Exit-Code 0 (0x00000000)",
        "AVI-Wrapper gestartet: makeAVIS.exe -i \"" + *video + ".avs\" -v \"" + *video + ".avi\""};
    // And its end, whose duration varies.
    const auto ends = [](const std::string& text) {
      const std::string tail = ": 1 Video, kein Fehler";
      return text.rfind("Ende nach ", 0) == 0 && text.size() > tail.size() &&
             text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(ends(texts.back())) << start << ": " << texts.back();
    for (const std::string& text : texts)
      EXPECT_TRUE(known.count(text) == 1 || ends(text)) << start << ": " << text;
  }
}

// A start killed while its indexer runs gives its turn back with its
// death: the next start's indexer runs beside the orphaned one rather
// than after it.
TEST(EndToEndTurns, AStartKilledWhileItsIndexerRunsDoesNotHoldUpTheNext) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  Harness h;
  ToolEnding slow;
  slow.hold_ms = 3000;
  const UsualTools tools(h, slow);
  const std::string killed = h.AddVideo("killed.mkv"), next = h.AddVideo("next.mkv");
  Start first{{killed}};
  first.killed_once_run_of = tools.indexer;
  Start second{{next}};
  second.after_run_of = tools.indexer;
  const std::vector<ProgramRun> runs = h.RunStarts({first, second});
  EXPECT_FALSE(runs[0].ended);
  EXPECT_TRUE(EndedWithBeeps(runs[1], 0));
  const std::vector<ToolRun> indexed = h.RunsOf(tools.indexer);
  ASSERT_EQ(indexed.size(), 2u);
  EXPECT_EQ(indexed[1].arguments, AvcIndexerArguments(next));
  EXPECT_TRUE(indexed[1].overlapped) << "the next start waited for the killed one's indexer";
}

// The wrapper outlives its start by far: the next start does not wait for
// it.
TEST(EndToEndTurns, AWrapperThatRunsOnDoesNotHoldUpTheNextStart) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  constexpr int kWrapperMs = 4000;
  Harness h;
  const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
  const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
  h.AddTool(indexer);
  ToolEnding long_wrapper;
  long_wrapper.hold_ms = kWrapperMs;
  h.AddTool(wrapper, long_wrapper);
  Start first{{h.AddVideo("first.mkv")}};
  Start second{{h.AddVideo("second.mkv")}};
  second.after_run_of = wrapper;
  const std::vector<ProgramRun> runs = h.RunStarts({first, second});
  EXPECT_TRUE(EndedWithBeeps(runs[0], 0));
  EXPECT_TRUE(EndedWithBeeps(runs[1], 0));
  EXPECT_EQ(h.RunsOf(indexer).size(), 2u);
  EXPECT_LT(runs[1].ended_ms - runs[0].ended_ms, kWrapperMs * 3 / 4)
      << "the next start waited for the first's wrapper";
}

// Where the turns cannot be kept, a start runs its indexer without one
// rather than fail or wait, and says why in its log where it has one. The
// runtime folder is the user's own, 0700, as a login manager makes it.
TEST(EndToEndTurns, WithoutAPlaceForTheTurnsAStartGoesOnWithoutThem) {
  if (!Harness::StartConditionsAvailable())
    GTEST_SKIP() << "the named objects of the session are always there";
  struct Case {
    const char* why;
    const char* runtime;  // the runtime folder below the video folder's parent; "" for none
    bool read_only;       // its folder "vidbinder"
    bool folder_in_place;
    bool logged;
  } cases[] = {
      {"a read-only folder of the turns", "runtime-ro", true, false, true},
      {"a folder in the file's place", "runtime-taken", false, true, true},
      {"no runtime, state or home folder", "", false, false, false},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    StartConditions conditions;
    if (*c.runtime) {
      const std::string runtime = h.LogHome() + "-" + c.runtime;
      h.MakeDir(runtime + "/vidbinder");
      std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
      std::filesystem::permissions(runtime + "/vidbinder", std::filesystem::perms::owner_all);
      if (c.folder_in_place) h.MakeDir(runtime + "/vidbinder/turns");
      if (c.read_only && !h.MakeFolderReadOnly(runtime + "/vidbinder/")) {
        std::cout << "skipped, " << c.why << ": no folder can be made unwritable here\n";
        continue;
      }
      conditions.environment = {"XDG_RUNTIME_DIR=" + runtime};
    } else {
      conditions.environment = {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "HOME"};
    }
    const ProgramRun run = h.Run({video}, false, conditions);
    ExpectQuietAvcJob(h, tools, run, video, "clip.mkv.avs", c.why);
    if (!c.logged) continue;
    const std::optional<std::string> log = h.ReadFile(h.LogPath());
    ASSERT_TRUE(log) << c.why;
    EXPECT_NE(log->find("] ohne Reihenfolge: kann "), std::string::npos) << c.why << ": " << *log;
  }
}

// The program's own file as the indexer, by whatever name or link, would
// start the program on the video again, and that one once more: it is
// refused at once with one beep, and nothing more starts.
TEST(EndToEndTurns, TheProgramItselfIsNoIndexerByAnyName) {
  struct Case {
    const char* why;
    const char* indexer;  // the name beside the program that leads to it
    const char* link;     // "hard", "symbolic", or "" for the program's own name
    bool in_the_line;     // named by the template's indexer line; else found as it is
  } const cases[] = {
      {"its own name in the line", "", "", true},
      {"a hard link named in the line", "idx.exe", "hard", true},
      {"a symbolic link named in the line", "idx.exe", "symbolic", true},
      {"a hard link found as the indexer", "DGAVCIndex.exe", "hard", false},
  };
  for (const Case& c : cases) {
    Harness h;
    const Words names = h.Names(h.ProgramDir());
    ASSERT_EQ(names.size(), 1u) << "the program alone";
    const std::string program = h.ProgramDir() + names[0];
    const std::string name = *c.indexer ? c.indexer : names[0];
    const std::string link = h.ProgramDir() + name;
    const bool made = std::string(c.link) == "hard"       ? h.MakeHardLink(link, program)
                      : std::string(c.link) == "symbolic" ? h.MakeSymlink(link, program)
                                                          : true;
    // (Wine makes symbolic links that its programs do not follow.)
    if (!made || !h.ReadFile(link)) {
      std::cout << "skipped, " << c.why << ": no such link can be made here\n";
      continue;
    }
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    h.AddTool(wrapper);
    const std::string video = h.AddVideo("clip.mkv");
    if (c.in_the_line)
      h.WriteFile(h.SettingsBase() + ".mkv.txt", "Source(\"%1\")\r\nindexer=" + name + "\r\n");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
    if (Harness::ReasonsObservable()) {
      EXPECT_EQ(ProgramLines(run),
                Words({ProgramName() + ": " + video +
                       ": Vidbinder kann nicht sein eigener Indexer sein: " + link +
                       " ist Vidbinder selbst – die Zeile indexer= ändern"}))
          << c.why;
    }
    EXPECT_EQ(LogByStart(h).size(), 1u) << c.why << ": the program was started again";
    EXPECT_EQ(h.RunsOf(wrapper), std::vector<ToolRun>{}) << c.why;
    EXPECT_FALSE(h.ReadFile(h.SettingsBase() + ".ini")) << c.why << ": a line was added for it";
  }
}

// A variable set by hand names no turn that is held: the start takes a
// turn of its own, waiting for the one that has it, and says so.
TEST(EndToEndTurns, AStartWhoseTurnMarkWasSetByHandTakesATurnOfItsOwn) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  for (const char* mark : {"1", "549755813913.0123456789abcdef"}) {
    Harness h;
    ToolEnding slow;
    slow.hold_ms = 1500;
    const UsualTools tools(h, slow);
    const std::string first = h.AddVideo("first.mkv"), marked = h.AddVideo("marked.mkv");
    Start second{{marked}};
    second.after_run_of = tools.indexer;
    second.conditions.environment = {std::string("VIDBINDER_TURN_HELD=") + mark};
    for (const ProgramRun& run : h.RunStarts({Start{{first}}, second}))
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << mark;
    ExpectIndexedOnceEachAlone(h, tools, {first, marked});
    const Words lines = LogOfStartOn(h, marked);
    EXPECT_TRUE(HoldsLine(lines,
                          "nimmt sich eine eigene Nummer: kein Start hält die Nummer, die "
                          "VIDBINDER_TURN_HELD nennt"))
        << mark;
    EXPECT_TRUE(HoldsLine(lines, "wartet: ein anderer Start indexiert gerade")) << mark;
    EXPECT_FALSE(HoldsLine(lines, "ist an der Reihe des Starts, dessen Indexer ihn gestartet hat"))
        << mark;
  }
}

}  // namespace
}  // namespace e2e
