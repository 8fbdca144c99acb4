// End to end: what the real program makes of its arguments.
#include <gtest/gtest.h>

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

TEST(EndToEndEntry, TheFirstNonEmptyArgumentIsTheVideoExactlyAsGiven) {
  // "@" at the start of a text stands for the video folder, which is also the
  // program's current directory.
  struct Case {
    const char* why;
    Words arguments;
    std::string video;
    std::string script_name;
  } cases[] = {
      {"an empty argument first", {"", "@clip.mpg"}, "@clip.mpg", "clip.mpg.avs"},
      {"only the first counts", {"@a.mpg", "@b.mpg"}, "@a.mpg", "a.mpg.avs"},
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

    const ProgramRun run = h.Run(arguments);
    ExpectQuietAvcJob(h, tools, run, video, c.script_name, c.why);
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
    const ProgramRun run = h.Run({h.VideoDir() + name});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << name;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << name;
    EXPECT_EQ(h.Names(h.ProgramDir()), before) << name;
    EXPECT_EQ(h.Names(h.VideoDir()), Words{}) << name;
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << name;
    EXPECT_EQ(h.RunsOf(tools.wrapper), std::vector<ToolRun>{}) << name;
  }
}

}  // namespace
}  // namespace e2e
