// End to end, POSIX only: the options a POSIX user expects, which never
// touch a file or a tool. The Windows program has none: Explorer never
// passes options.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

#ifndef VIDBINDER_E2E_VERSION
#error "VIDBINDER_E2E_VERSION must give the project's version"
#endif

namespace e2e {
namespace {

TEST(EndToEndPosixOptions, HelpAndVersionAnswerAndTouchNothing) {
  struct Case {
    const char* option;
    std::string first_line;
  } cases[] = {
      {"--help", "Usage: vidbinder [--] VIDEO"},
      {"--version", "vidbinder " VIDBINDER_E2E_VERSION},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const Words before = h.Names(h.ProgramDir());
    const ProgramRun run = h.Run({c.option});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.option;
    ASSERT_EQ(run.boxes.size(), 1u) << c.option;
    EXPECT_EQ(run.boxes[0].caption, c.first_line) << c.option;
    EXPECT_EQ(h.Names(h.ProgramDir()), before) << c.option;
    EXPECT_EQ(h.Names(h.VideoDir()), Words{}) << c.option;
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << c.option;
    EXPECT_EQ(h.RunsOf(tools.wrapper), std::vector<ToolRun>{}) << c.option;
  }
}

TEST(EndToEndPosixOptions, DoubleDashEndsTheOptionsSoAVideoMayBeNamedLikeOne) {
  struct Case {
    Words arguments;
    std::string video;
  } cases[] = {
      {{"--", "@--help"}, "@--help"},
      {{"@--help"}, "@--help"},  // a path that only ends in the name
      {{"--", "@clip.mkv", "--version"}, "@clip.mkv"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    Words arguments;
    for (const std::string& argument : c.arguments)
      arguments.push_back(argument[0] == '@' ? h.VideoDir() + argument.substr(1) : argument);
    const std::string video = h.VideoDir() + c.video.substr(1);
    h.WriteFile(video, "video");
    const ProgramRun run = h.Run(arguments);
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << video;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << video;
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << video;
    EXPECT_EQ(h.RunsOf(tools.indexer),
              std::vector<ToolRun>({{AvcIndexerArguments(video), h.VideoDir()}}))
        << video;
  }
}

}  // namespace
}  // namespace e2e
