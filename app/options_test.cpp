#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;
using Action = Options::Action;

TEST(ParseOptions, BeforeTheDoubleDashEveryDashArgumentIsAnOption) {
  struct Case {
    Words arguments;
    Action action;
    Words videos;
  } cases[] = {
      {{}, Action::kRun, {}},
      {{"a.mkv", "b c.mkv"}, Action::kRun, {"a.mkv", "b c.mkv"}},
      {{"-h"}, Action::kHelp, {}},
      {{"--help", "a.mkv"}, Action::kHelp, {}},
      {{"a.mkv", "--version"}, Action::kVersion, {}},
      {{"-x"}, Action::kUsageError, {}},
      {{"--verison", "a.mkv"}, Action::kUsageError, {}},
      {{"-"}, Action::kUsageError, {}},
      {{"-x", "--help"}, Action::kUsageError, {}},  // the first option decides
      {{"--", "-h", "--"}, Action::kRun, {"-h", "--"}},
      {{"a.mkv", "--", "--version"}, Action::kRun, {"a.mkv", "--version"}},
  };
  const auto parsed = [](const Words& words, C1Controls c1 = C1Controls::kUtf8) {
    std::vector<platform::Argument> arguments;
    for (const std::string& word : words) arguments.emplace_back(word);
    return ParseOptions(arguments, c1);
  };
  for (const Case& c : cases) {
    const Options options = parsed(c.arguments);
    EXPECT_EQ(options.action, c.action) << ::testing::PrintToString(c.arguments);
    Words videos;
    for (const platform::Argument& video : options.videos) videos.push_back(video.bytes);
    EXPECT_EQ(videos, c.videos) << ::testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(parsed({"--verison"}).error, "unbekannte Option '--verison'");
  // The error stays one line that no terminal acts on.
  EXPECT_EQ(parsed({"-x\nvidbinder: forged\x1b[2K\xc2\x9b"}).error,
            "unbekannte Option '-x\\nvidbinder: forged\\x1b[2K\\u009b'");
  EXPECT_EQ(parsed({"-\x9b\xe9"}, C1Controls::kBytes).error, "unbekannte Option '-\\x9b\xe9'");
}

// --reindex changes how a run goes, not what is done: the first other
// option still decides, and after "--" it is a video.
TEST(ParseOptions, ReindexIsTakenBesideVideosAndLeavesTheActionToTheOthers) {
  struct Case {
    Words arguments;
    Action action;
    bool reindex;
    Words videos;
  } cases[] = {
      {{"--reindex", "a.mkv"}, Action::kRun, true, {"a.mkv"}},
      {{"a.mkv", "--reindex", "b.mkv"}, Action::kRun, true, {"a.mkv", "b.mkv"}},
      {{"--", "--reindex"}, Action::kRun, false, {"--reindex"}},
      {{"--reindex", "--help"}, Action::kHelp, true, {}},
      {{"--help", "--reindex"}, Action::kHelp, true, {}},
      {{"--reindex", "-x"}, Action::kUsageError, true, {}},
      {{"--re-index", "a.mkv"}, Action::kUsageError, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<platform::Argument> arguments;
    for (const std::string& word : c.arguments) arguments.emplace_back(word);
    const Options options = ParseOptions(arguments, C1Controls::kUtf8);
    EXPECT_EQ(options.action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.reindex, c.reindex) << ::testing::PrintToString(c.arguments);
    Words videos;
    for (const platform::Argument& video : options.videos) videos.push_back(video.bytes);
    EXPECT_EQ(videos, c.videos) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
