// End to end on POSIX systems: indexers that run the program itself, as a
// shell script does that hands its video on to another start, waiting for
// it or not. However the script goes about it, the starts end by
// themselves, with one beep where the video comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/log_of_starts.h"
#include "tests/e2e/scenario.h"
#include "tests/posix/recording_tool.h"
#include "tests/support/file_bytes.h"

namespace e2e {
namespace {

using posix_test::ShellQuoted;

// The shell script name beside the program, made the indexer of the
// videos of type (its template holds only a source line and the indexer
// line).
void AddScriptIndexer(Harness& h, const std::string& name, const std::string& type,
                      const std::string& body) {
  const std::string path = h.ProgramDir() + name;
  h.WriteFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body);
  chmod(path.c_str(), 0755);
  h.WriteFile(h.SettingsBase() + "." + type + ".txt", "Source(\"%1\")\r\nindexer=" + name + "\r\n");
}

// A script that starts the program on the video it is given, or on another
// name of it, or on a new video each time, waiting or not: each start it
// makes would run it once more. It notes each of its runs, and gives up
// after a few dozen, so that a program that nests without end cannot
// flood the machine. (A start not waited for ignores the hangup that the
// end of the start that made it sends, as nohup would; the script lingers
// a moment, so that the terminal the beep is heard on is still there.)
TEST(EndToEndTurns, AnIndexerThatStartsTheProgramAgainEndsByItselfWithOneBeep) {
  const std::string again =
      "nicht noch einmal indexiert: der Indexer des Starts, der dieses Video indexiert, hat "
      "Vidbinder darauf gestartet";
  const std::string deep =
      "nicht indexiert: gestartet vom Indexer eines Starts, den schon ein Indexer "
      "gestartet hat";
  struct Case {
    const char* why;
    std::string starts;   // how the script starts the program: "$program" and "$1" in it
    int script_runs;      // how often the script ran
    std::string refused;  // the name of the video the last start refused, after the folder
    const std::string& what;
  } const cases[] = {
      {"on the same video", "exec \"$program\" \"$1\"", 1, "clip.mkv", again},
      {"on the same video by another name",
       "ln -s \"$1\" \"$1.again.mkv\" 2>/dev/null; exec \"$program\" \"$1.again.mkv\"", 1,
       "clip.mkv.again.mkv", again},
      {"on the same video, not waiting for it",
       "( trap '' HUP; exec \"$program\" \"$1\" ) & sleep 1; exit 0", 1, "clip.mkv", again},
      {"on a new video each time", "cp \"$1\" \"$1.x.mkv\"; exec \"$program\" \"$1.x.mkv\"", 2,
       "clip.mkv.x.mkv.x.mkv", deep},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string runs = h.VideoDir() + "script-runs";
    AddScriptIndexer(h, "hand-on", "mkv",
                     "program=" + ShellQuoted(h.ProgramDir() + ProgramName()) + "\necho >> " +
                         ShellQuoted(runs) + "\n[ \"$(wc -l < " + ShellQuoted(runs) +
                         ")\" -gt 30 ] && exit 0\n" + c.starts + "\n");
    const auto began = std::chrono::steady_clock::now();
    const ProgramRun run = h.Run({video});
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << c.why;
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
    const std::string script_runs = test_files::Slurp(runs);
    EXPECT_EQ(script_runs, std::string(static_cast<std::size_t>(c.script_runs), '\n')) << c.why;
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
  const std::string recorder = h.ProgramDir() + "recorder";
  h.AddTool(recorder);
  const std::string outer = h.AddVideo("outer.mpg"), inner = h.AddVideo("inner.mkv"),
                    next = h.AddVideo("next.mkv");
  // The handed-on start comes after the script has ended and the next
  // start has had time to take the turn. It outlives its start, whose end
  // hangs up the terminal they share: it ignores that, as nohup would.
  AddScriptIndexer(h, "hand-on", "mpg",
                   ShellQuoted(recorder) + " \"$1\"\n( trap '' HUP; sleep 1; exec " +
                       ShellQuoted(h.ProgramDir() + ProgramName()) + " " + ShellQuoted(inner) +
                       " ) &\nexit 0\n");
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

}  // namespace
}  // namespace e2e
