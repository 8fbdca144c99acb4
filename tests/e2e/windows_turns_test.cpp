// End to end on Windows: the turns of starts that an indexer makes, as a
// command script does that hands its video on to the program, waiting for
// it or not, and of starts that spell %LOCALAPPDATA% each their own way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/log_of_starts.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

// The command script name beside the program, made the indexer of the
// videos of type (its template holds only a source line and the indexer
// line).
void AddScriptIndexer(Harness& h, const std::string& name, const std::string& type,
                      const std::string& lines) {
  h.WriteFile(h.ProgramDir() + name, "@echo off\r\n" + lines);
  h.WriteFile(h.SettingsBase() + "." + type + ".txt", "Source(\"%1\")\r\nindexer=" + name + "\r\n");
}

// A script that starts the program on the video it is given (the
// parameters of an indexer the program does not know are the quoted
// video), or on a new video each time, waiting or not: each start it makes
// would run it once more. It notes each of its runs.
TEST(EndToEndTurns, AnIndexerCommandScriptThatStartsTheProgramAgainEndsWithOneBeep) {
  const std::string again =
      "nicht noch einmal indexiert: der Indexer des Starts, der dieses Video indexiert, hat "
      "Vidbinder darauf gestartet";
  const std::string deep =
      "nicht indexiert: gestartet vom Indexer eines Starts, den schon ein Indexer "
      "gestartet hat";
  struct Case {
    const char* why;
    std::string starts;   // the script's line that starts the program
    int script_runs;      // how often the script ran
    std::string refused;  // the name of the video the last start refused, after the folder
    const std::string& what;
  } const cases[] = {
      {"on the same video", "\"%~dp0Vidbinder.exe\" %1", 1, "clip.mkv", again},
      {"on the same video, not waiting for it", "start \"\" \"%~dp0Vidbinder.exe\" %1", 1,
       "clip.mkv", again},
      {"on a new video each time",
       "copy \"%~1\" \"%~1.x.mkv\" >nul\r\n\"%~dp0Vidbinder.exe\" \"%~1.x.mkv\"", 2,
       "clip.mkv.x.mkv.x.mkv", deep},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string runs = h.VideoDir() + "script-runs.txt";
    AddScriptIndexer(h, "hand.cmd", "mkv", "echo.>>\"" + runs + "\"\r\n" + c.starts + "\r\n");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
    std::string script_runs;
    for (int i = 0; i < c.script_runs; ++i) script_runs += "\r\n";
    EXPECT_EQ(h.ReadFile(runs), script_runs) << c.why;
    EXPECT_EQ(CountOfLine(h, ProgramName() + ": " + h.VideoDir() + c.refused + ": " + c.what), 1)
        << c.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << c.why;
  }
}

// A script that hands the video on to a start it does not wait for: once
// its own start has given the turn back, the start it made is a start like
// any other, and waits for the next start's indexer.
TEST(EndToEndTurns, AStartHandedOnWaitsForTheNextStartsIndexer) {
  Harness h;
  ToolEnding slow;
  slow.hold_ms = 2000;
  const UsualTools tools(h, slow);
  const std::string recorder = h.ProgramDir() + "recorder.exe";
  h.AddTool(recorder);
  // The handed-on start comes after the script has ended and the next
  // start has had time to take the turn.
  ToolEnding pause;
  pause.hold_ms = 1000;
  h.AddTool(h.ProgramDir() + "pause.exe", pause);
  const std::string outer = h.AddVideo("outer.mpg"), inner = h.AddVideo("inner.mkv"),
                    next = h.AddVideo("next.mkv");
  h.WriteFile(h.ProgramDir() + "later.cmd",
              "@echo off\r\n\"%~dp0pause.exe\"\r\n\"%~dp0Vidbinder.exe\" \"" + inner + "\"\r\n");
  AddScriptIndexer(h, "hand.cmd", "mpg",
                   "\"%~dp0recorder.exe\" %1\r\nstart \"\" /b \"%~dp0later.cmd\"\r\n");
  Start second{{next}};
  second.after_run_of = recorder;
  for (const ProgramRun& run : h.RunStarts({Start{{outer}}, second}))
    EXPECT_TRUE(EndedWithBeeps(run, 0));
  const std::vector<ToolRun> indexed = h.RunsOf(tools.indexer);
  ASSERT_EQ(indexed.size(), 2u);
  for (const ToolRun& run : indexed)
    EXPECT_FALSE(run.overlapped) << "two indexers at once, one of them on " << run.arguments[1];
  const std::vector<std::string> lines = LogOfStartOn(h, inner);
  EXPECT_TRUE(HoldsLine(lines,
                        "nimmt sich eine eigene Nummer: kein Start hält die Nummer, die "
                        "VIDBINDER_TURN_HELD nennt"));
  EXPECT_TRUE(HoldsLine(lines, "wartet: ein anderer Start indexiert gerade"));
}

// Two starts whose %LOCALAPPDATA% names one folder, spelled each its own
// way, write one log, and so take their turns in one place.
TEST(EndToEndTurns, StartsThatSpellLocalAppDataEachTheirOwnWayShareTheTurns) {
  Harness h;
  ToolEnding slow;
  slow.hold_ms = 1500;
  const UsualTools tools(h, slow);
  std::string forward = h.LogHome();
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const std::string first = h.AddVideo("first.mkv"), second_video = h.AddVideo("second.mkv");
  Start with_final{{first}};
  with_final.conditions.environment = {"LOCALAPPDATA=" + h.LogHome() + "\\"};
  Start with_slashes{{second_video}};
  with_slashes.after_run_of = tools.indexer;
  with_slashes.conditions.environment = {"LOCALAPPDATA=" + forward + "/"};
  for (const ProgramRun& run : h.RunStarts({with_final, with_slashes}))
    EXPECT_TRUE(EndedWithBeeps(run, 0));
  const std::vector<ToolRun> indexed = h.RunsOf(tools.indexer);
  ASSERT_EQ(indexed.size(), 2u);
  EXPECT_FALSE(indexed[1].overlapped) << "the second start did not wait for its turn";
  EXPECT_EQ(LogByStart(h).size(), 2u) << "both starts write the one log";
  EXPECT_TRUE(
      HoldsLine(LogOfStartOn(h, second_video), "wartet: ein anderer Start indexiert gerade"));
}

}  // namespace
}  // namespace e2e
