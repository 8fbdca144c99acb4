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
      {{"a.mkv", "b c.mkv", ""}, Action::kRun, {"a.mkv", "b c.mkv", ""}},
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
  for (const Case& c : cases) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.videos, c.videos) << ::testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(ParseOptions({"--verison"}).error, "unknown option '--verison'");
}

}  // namespace
