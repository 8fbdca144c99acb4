// End to end: one job of the real program, with the built-in settings, its
// tools and its failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

// The file name of a path in the program folder.
std::string NameInProgramDir(const Harness& h, const std::string& path) {
  // The path must begin with the program folder, which is not checked. The folder's name ends in
  // its separator, so the rest starts with the file name: "C:\p\" is 5 characters long, and
  // "C:\p\Vidbinder.ini" gives "Vidbinder.ini".
  return path.substr(h.ProgramDir().size());
}

TEST(EndToEndJob, TypicalRunWithTheAvcIndexerAndNoSettingsFiles) {
  Words folders = {"program", "my tools"};
  // A folder name that would change the program or its parameters if the
  // tool's path were ever split like a command line (POSIX names may hold
  // quotes; Windows names never do).
  if (Harness::ArgumentsMayHoldQuotesAndControlBytes()) folders.push_back("dq\" -i x \"%1 \\b");
  for (const std::string& folder : folders) {
    Harness h(folder);
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << folder;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << folder;
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), kDefaultParameterFile) << folder;
    EXPECT_EQ(h.ReadFile(h.SamplePath()), SampleFile(kAvcSourceLine)) << folder;
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".txt"), std::nullopt) << "never created";
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << folder;
    EXPECT_EQ(h.Names(h.VideoDir()), Words({"clip.mkv", "clip.mkv.avs"})) << folder;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}))
        << folder;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << folder;
  }
}

TEST(EndToEndJob, TheIndexerFoundChoosesSourceLineAndParameters) {
  struct Case {
    Words indexers;    // present in the program folder
    std::string used;  // "" when none runs
    int active_line;
    Words (*arguments)(const std::string& video);
  } cases[] = {
      {{}, "", kDirectShowSourceLine, nullptr},
      {{"DGIndex.exe"}, "DGIndex.exe", kMpeg2SourceLine, Mpeg2IndexerArguments},
      {{"DGIndex.exe", "DGAVCIndex.exe"}, "DGAVCIndex.exe", kAvcSourceLine, AvcIndexerArguments},
  };
  for (const Case& c : cases) {
    Harness h;
    for (const std::string& indexer : c.indexers) h.AddTool(h.ProgramDir() + indexer);
    h.AddTool(h.ProgramDir() + "makeAVIS.exe");
    const std::string video = h.AddVideo("clip.mpg");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.used;
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, c.active_line)) << c.used;
    EXPECT_EQ(h.ReadFile(h.SamplePath()), SampleFile(c.active_line)) << c.used;
    for (const std::string& indexer : c.indexers) {
      EXPECT_EQ(h.RunsOf(h.ProgramDir() + indexer),
                indexer == c.used ? Runs({{c.arguments(video), h.VideoDir()}}) : Runs{})
          << indexer;
    }
    EXPECT_EQ(h.RunsOf(h.ProgramDir() + "makeAVIS.exe"),
              Runs({{WrapperArguments(video), h.ProgramDir()}}))
        << c.used;
  }
}

TEST(EndToEndJob, OnlyAnIndexerThatRanAndEndedStartsTheWrapper) {
  // success_codes: the parameter file's list of the exit codes that count
  // as success ("" for none: any code of 0 or more does).
  struct Case {
    const char* why;
    bool broken;  // the indexer's file cannot be run at all
    ToolEnding ending;
    std::string success_codes;
    bool wrapped;
  } cases[] = {
      {"exit code 0", false, {0, false}, "", true},
      {"exit code 1", false, {1, false}, "", true},
      {"exit code 3", false, {3, false}, "", true},
      {"crashed", false, {0, true}, "", false},
      {"not runnable", true, {}, "", false},
      {"a listed code", false, {1, false}, "0, 1", true},
      {"a code not listed", false, {1, false}, "0", false},
      {"semicolons and a comma after the last", false, {2, false}, "0;2,", true},
      {"blanks between", false, {1, false}, "0 2", false},
      {"the log's hex form, listed", false, {1, false}, "0x00000001", true},
      {"the log's hex form, not listed", false, {1, false}, "0x0", false},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h, c.ending);
    if (c.broken) h.AddBrokenTool(tools.indexer);
    if (!c.success_codes.empty()) {
      h.WriteFile(h.SettingsBase() + ".ini",
                  kDefaultParameterFile + "DGAVCIndex_SuccessCodes=" + c.success_codes + "\r\n");
    }
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, c.wrapped ? 0 : 1)) << c.why;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << c.why;
    if (!c.broken) {
      EXPECT_EQ(h.RunsOf(tools.indexer).size(), 1u) << c.why;
    }
    EXPECT_EQ(h.RunsOf(tools.wrapper).size(), c.wrapped ? 1u : 0u) << c.why;
  }
}

// A wrapper that is not there is silent: the script and the index are done.
// One that is there but cannot start is one beep.
TEST(EndToEndJob, AWrapperMissingAtTheEndIsSilentABrokenOneIsNot) {
  for (const bool broken : {false, true}) {
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGIndex.exe";
    h.AddTool(indexer);
    if (broken) h.AddBrokenTool(h.ProgramDir() + "makeAVIS.exe");
    const std::string video = h.AddVideo("clip.mpg");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, broken ? 1 : 0)) << broken;
    if (broken && Harness::ReasonsObservable()) {
      ASSERT_EQ(ProgramLines(run).size(), 1u);
      EXPECT_TRUE(LineWithSystemReason(
          ProgramLines(run)[0],
          ProgramName() + ": " + video + ": kann makeAVIS.exe nicht starten: "));
    }
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kMpeg2SourceLine));
    EXPECT_EQ(h.RunsOf(indexer).size(), 1u);
  }
}

TEST(EndToEndJob, ScriptInputAsksWhetherOnlyToWrapIt) {
  struct Case {
    const char* why;
    bool yes;
    bool wrapper_present;
  } cases[] = {
      {"Yes: only the wrapper", true, true},
      {"No: a job as for a video", false, true},
      {"Yes, but the wrapper is missing", true, false},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    h.AddTool(indexer);
    if (c.wrapper_present) h.AddTool(wrapper);
    const std::string video = h.AddVideo("film.AVS");
    const ProgramRun run = h.Run({video}, c.yes);
    EXPECT_TRUE(EndedWithBeeps(run, c.wrapper_present ? 0 : 1)) << c.why;
    EXPECT_EQ(run.boxes, std::vector<Box>{kScriptInputQuestion}) << c.why;
    if (c.yes) {
      EXPECT_EQ(h.Names(h.VideoDir()), Words{"film.AVS"}) << c.why;
      EXPECT_EQ(h.RunsOf(indexer), Runs{}) << c.why;
    } else {
      EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << c.why;
      EXPECT_EQ(h.RunsOf(indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << c.why;
    }
    if (c.wrapper_present) {
      EXPECT_EQ(h.RunsOf(wrapper),
                Runs({{c.yes ? ScriptOnlyWrapperArguments(video) : WrapperArguments(video),
                       h.ProgramDir()}}))
          << c.why;
    }
  }
}

TEST(EndToEndJob, UnwritableSampleEndsTheJobWithOneBeep) {
  Harness h;
  const UsualTools tools(h);
  h.MakeDir(h.SamplePath());  // writing a file there fails, whoever runs the test
  Words expected_names = h.Names(h.ProgramDir());
  expected_names.push_back(NameInProgramDir(h, h.SettingsBase() + ".ini"));  // written before
  std::sort(expected_names.begin(), expected_names.end());
  const ProgramRun run = h.Run({h.AddVideo("clip.mkv")});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_EQ(h.Names(h.ProgramDir()), expected_names);
  EXPECT_EQ(h.Names(h.VideoDir()), Words{"clip.mkv"});
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs{});
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{});
}

TEST(EndToEndJob, UnwritableScriptIsOneBeepAndNoToolRuns) {
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  h.MakeDir(video + ".avs");
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_EQ(h.ReadFile(h.SamplePath()), SampleFile(kAvcSourceLine));
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs{});
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{});
}

}  // namespace
}  // namespace e2e
