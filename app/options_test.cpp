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

}  // namespace
