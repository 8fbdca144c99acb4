// The log's lines and where each system keeps it.
#include "system/event_log.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(EventLogLine, DateTimeProcessAndTextOnOneLine) {
  struct Case {
    platform::LocalTime time;
    unsigned long process_id;
    std::string text, line;
  } const cases[] = {
      {{2026, 12, 15, 21, 22, 11},
       4711,
       "started with 1 argument",
       "2026-12-15 21:22:11 [4711] started with 1 argument\n"},
      {{2027, 1, 2, 3, 4, 5}, 7, "", "2027-01-02 03:04:05 [7] \n"},
      // A name may hold a line break (POSIX): it must not start a new event;
      // nor may an escape sequence, C1 ones included, reach a terminal.
      {{2026, 1, 1, 0, 0, 0},
       1,
       "a\nb\rc\td\x7f"
       "e\x01\x1b]52;c;eA==\x07\xc2\x9b",
       "2026-01-01 00:00:00 [1] a\\nb\\rc\\td\\x7f"
       "e\\x01\\x1b]52;c;eA==\\x07\\u009b\n"},
      // UTF-8 and the separators of paths stay as they are.
      {{2026, 1, 1, 0, 0, 0},
       4294967295ul,
       "C:\\v\\F\xC3\xBC.mkv",
       "2026-01-01 00:00:00 [4294967295] C:\\v\\F\xC3\xBC.mkv\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EventLogLine(c.time, c.process_id, c.text), c.line) << c.text;
}

using Environment = std::map<std::string, std::string>;

EnvironmentLookup LookupIn(const Environment& environment) {
  return [environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

TEST(EventLogFolder, PosixTakesXdgStateHomeWhenFullElseTheHomeFolder) {
  struct Case {
    Environment environment;
    std::optional<std::string> folder;
  } const cases[] = {
      {{{"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}}, "/x/state/vidbinder"},
      {{{"XDG_STATE_HOME", "/x/state//"}}, "/x/state/vidbinder"},
      {{{"XDG_STATE_HOME", "/"}}, "/vidbinder"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/state/vidbinder"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/home/u/"}}, "/home/u/.local/state/vidbinder"},
      {{{"XDG_STATE_HOME", "state"}, {"HOME", "/home/u"}}, "/home/u/.local/state/vidbinder"},
      {{{"XDG_STATE_HOME", "state"}}, std::nullopt},
      {{{"HOME", "home/u"}}, std::nullopt},
      {{{"HOME", ""}}, std::nullopt},
      {{{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PosixEventLogFolder(LookupIn(c.environment)), c.folder)
        << c.environment.size() << " " << c.folder.value_or("none");
}

TEST(EventLogFolder, WindowsTakesLocalAppDataWhenFull) {
  struct Case {
    Environment environment;
    std::optional<std::string> folder;
  } const cases[] = {
      {{{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}},
       "C:\\Users\\u\\AppData\\Local\\Vidbinder"},
      {{{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local\\"}},
       "C:\\Users\\u\\AppData\\Local\\Vidbinder"},
      {{{"LOCALAPPDATA", "d:/profiles/u"}}, "d:/profiles/u\\Vidbinder"},
      {{{"LOCALAPPDATA", "\\\\server\\profiles\\u"}}, "\\\\server\\profiles\\u\\Vidbinder"},
      {{{"LOCALAPPDATA", "AppData\\Local"}}, std::nullopt},
      {{{"LOCALAPPDATA", "C:"}}, std::nullopt},
      {{{"LOCALAPPDATA", "C:Local"}}, std::nullopt},
      {{{"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowsEventLogFolder(LookupIn(c.environment)), c.folder)
        << c.folder.value_or("none");
}

}  // namespace
