// End to end: what the real program makes of its arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

TEST(EndToEndEntry, WithoutAVideoShowsTheNoticeAndTouchesNothing) {
  for (const Words& arguments : {Words{}, Words{""}, Words{"", ""}}) {
    Harness h;
    const UsualTools tools(h);
    const Words before = h.Names(h.ProgramDir());
    const ProgramRun run = h.Run(arguments);
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << arguments.size() << " arguments";
    EXPECT_EQ(run.boxes, std::vector<Box>{kMissingVideoNotice});
    EXPECT_EQ(h.Names(h.ProgramDir()), before);
    EXPECT_EQ(h.Names(h.VideoDir()), Words{});
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{});
    EXPECT_EQ(h.RunsOf(tools.wrapper), std::vector<ToolRun>{});
  }
}

TEST(EndToEndEntry, AnArgumentIsTheVideoExactlyAsGiven) {
  // "@" at the start of a text stands for the video folder, which is also the
  // program's current directory.
  struct Case {
    const char* why;
    Words arguments;
    std::string video;
    std::string script_name;
  } cases[] = {
      {"an empty argument first", {"", "@clip.mpg"}, "@clip.mpg", "clip.mpg.avs"},
      {"blanks in the path", {"@my clip.mpg"}, "@my clip.mpg", "my clip.mpg.avs"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    auto in_video_dir = [&h](std::string text) {
      return text.rfind('@', 0) == 0 ? h.VideoDir() + text.substr(1) : text;
    };
    Words arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(in_video_dir(argument));
    const std::string video = in_video_dir(c.video);
    h.AddVideo(video.substr(h.VideoDir().size()));

    const ProgramRun run = h.Run(arguments);
    ExpectQuietAvcJob(h, tools, run, video, c.script_name, c.why);
  }
}

// Explorer's Send To, and dropping files on the program, pass every
// selected file as an argument: each is a video, in the order given, one
// after the other, each exactly as a single video is.
TEST(EndToEndEntry, EveryVideoSentIsProcessedInOrderOneAtATime) {
  Harness h;
  ToolEnding slow_indexer;
  slow_indexer.hold_ms = 300;
  const UsualTools tools(h, slow_indexer);
  const Words names = {"c.mkv", "a b.mpg", "b.mkv"};
  Words videos;
  for (const std::string& name : names) videos.push_back(h.AddVideo(name));
  const ProgramRun run = h.Run({videos[0], "", videos[1], videos[2]});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  std::vector<ToolRun> indexed, wrapped;
  for (const std::string& video : videos) {
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << video;
    indexed.push_back({AvcIndexerArguments(video), h.VideoDir()});
    wrapped.push_back({WrapperArguments(video), h.ProgramDir()});
  }
  const std::vector<ToolRun> indexer_runs = h.RunsOf(tools.indexer);
  EXPECT_EQ(indexer_runs, indexed) << "in the order given";
  for (const ToolRun& indexer_run : indexer_runs)
    EXPECT_FALSE(indexer_run.overlapped) << "one indexer at a time";
  std::vector<ToolRun> wrapper_runs = h.RunsOf(tools.wrapper);
  EXPECT_EQ(wrapper_runs.size(), 3u);
  for (const ToolRun& expected : wrapped)
    EXPECT_EQ(std::count(wrapper_runs.begin(), wrapper_runs.end(), expected), 1)
        << expected.arguments[1];
  EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), kDefaultParameterFile);
}

// A failure of one video gives its one beep, with its reason, and does not
// stop the next.
TEST(EndToEndEntry, AFailedVideoBeepsAndTheNextIsProcessed) {
  Harness h;
  const UsualTools tools(h);
  const std::string failed = h.AddVideo("first.mkv");
  const std::string video = h.AddVideo("second.mkv");
  h.MakeDir(failed + ".avs");  // a folder where its script would go
  const ProgramRun run = h.Run({failed, video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine));
  EXPECT_EQ(h.RunsOf(tools.indexer),
            std::vector<ToolRun>({{AvcIndexerArguments(video), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(video), h.ProgramDir()}}));
  if (Harness::ReasonsObservable()) {
    ASSERT_EQ(run.reasons.size(), 1u);
    EXPECT_EQ(run.reasons[0].rfind(ProgramName() + ": " + failed + ": kann das Skript " + failed +
                                       ".avs nicht schreiben: ",
                                   0),
              0u)
        << run.reasons[0];
  }
}

// The same video twice in one start (the same spelling, another case where
// names are case-insensitive, another name of the same file) is processed
// once: a second indexer would rewrite the index the first wrapper reads,
// and two wrappers would write one AVI file at once.
TEST(EndToEndEntry, TheSameVideoTwiceIsProcessedOnce) {
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  Words arguments = {video, video};
  if (h.ReadFile(h.VideoDir() + "CLIP.MKV")) arguments.push_back(h.VideoDir() + "CLIP.MKV");
  const std::string alias = h.VideoDir() + "alias.mkv";
  if (h.MakeHardLink(alias, video)) arguments.push_back(alias);
  const ProgramRun run = h.Run(arguments);
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(h.RunsOf(tools.indexer),
            std::vector<ToolRun>({{AvcIndexerArguments(video), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(video), h.ProgramDir()}}));
}

// Among several videos, one that is not there or whose path cannot be used
// is refused with its beep; the ones after it are processed all the same.
TEST(EndToEndEntry, ARefusedVideoAmongOthersStopsNone) {
  Words refused = {"b missing.mkv"};
  if (Harness::ArgumentsMayHoldQuotesAndControlBytes()) refused.push_back("b \"quoted\".mkv");
  for (const std::string& name : refused) {
    Harness h;
    const UsualTools tools(h);
    const std::string first = h.AddVideo("a.mkv");
    const std::string last = h.AddVideo("c.mkv");
    if (name != refused[0]) h.AddVideo(name);
    const ProgramRun run = h.Run({first, h.VideoDir() + name, last});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << name;
    EXPECT_EQ(h.RunsOf(tools.indexer),
              std::vector<ToolRun>({{AvcIndexerArguments(first), h.VideoDir()},
                                    {AvcIndexerArguments(last), h.VideoDir()}}))
        << name;
    EXPECT_EQ(h.ReadFile(last + ".avs"), BuiltInScript(last, kAvcSourceLine)) << name;
  }
}

TEST(EndToEndEntry, RefusesAVideoPathThatTheScriptCannotCarry) {
  if (!Harness::ArgumentsMayHoldQuotesAndControlBytes())
    GTEST_SKIP() << "no such argument can be passed on this system";
  for (const char* name : {"a\"b.mkv", "a\nb.mkv", "a\tb.mkv",
                           "a\x01"
                           "b.mkv",
                           "a\x7f"
                           "b.mkv"}) {
    Harness h;
    const UsualTools tools(h);
    const Words before = h.Names(h.ProgramDir());
    const ProgramRun run = h.Run({h.AddVideo(name)});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << name;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << name;
    EXPECT_EQ(h.Names(h.ProgramDir()), before) << name;
    EXPECT_EQ(h.Names(h.VideoDir()), Words{name}) << name;
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << name;
    EXPECT_EQ(h.RunsOf(tools.wrapper), std::vector<ToolRun>{}) << name;
  }
}

}  // namespace
}  // namespace e2e
