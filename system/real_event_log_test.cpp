// The real log on the running system's files, in a scratch folder: made
// where it is missing, appended to in whole lines, moved aside when too
// large, and silent when it cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process_context.h"
#include "system/event_log.h"
#include "tests/support/file_bytes.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using test_files::ReadBytes;
using test_files::WriteBytes;

class RealEventLogTest : public ::testing::Test {
 protected:
  // The folder name below the scratch folder, without a final separator.
  std::string Folder(const std::string& name) const {
    return (fs::path(scratch_.path()) / fs::path(name).make_preferred()).string();
  }
  std::string LogIn(const std::string& name) const {
    return Folder(name) + static_cast<char>(fs::path::preferred_separator) + kEventLogName;
  }
  std::string OldLogIn(const std::string& name) const {
    return Folder(name) + static_cast<char>(fs::path::preferred_separator) + kOldEventLogName;
  }

  test_files::Scratch scratch_{"vidbinder-log"};
};

// Whether log is exactly these texts, each on a line of this process's.
::testing::AssertionResult HoldsLines(const std::optional<std::string>& log,
                                      const std::vector<std::string>& texts) {
  if (!log) return ::testing::AssertionFailure() << "no log";
  const std::optional<std::vector<test_files::LogLine>> lines = test_files::LogLinesOf(*log);
  bool same = lines && lines->size() == texts.size();
  for (std::size_t i = 0; same && i < texts.size(); ++i)
    same = (*lines)[i].process_id == std::to_string(platform::ProcessId()) &&
           (*lines)[i].text == texts[i];
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the log holds \"" << *log << "\"";
}

TEST_F(RealEventLogTest, MakesTheMissingFoldersAndAppendsEachLine) {
  WriteBytes(scratch_.path() + "other", "");
  {
    RealEventLog log(Folder("state/app"));
    log.Write("started with 1 argument");
    log.Write("a reason");
  }
  EXPECT_TRUE(HoldsLines(ReadBytes(LogIn("state/app")), {"started with 1 argument", "a reason"}));
  {
    RealEventLog log(Folder("state/app"));
    log.Write("started with 0 arguments");
  }
  EXPECT_TRUE(HoldsLines(ReadBytes(LogIn("state/app")),
                         {"started with 1 argument", "a reason", "started with 0 arguments"}))
      << "the next start appends";
}

// A start that could write only part of its line (a full disk, a file size
// limit) left the log without a final break: the next start's first line
// begins on a line of its own, not glued to the part.
TEST_F(RealEventLogTest, ALineCutShortEarlierIsNotContinued) {
  struct Case {
    const char* why;
    std::string before;
    std::string before_the_line;  // what comes between before and the line
  } const cases[] = {
      {"cut short", "2026-01-01 00:00:00 [1] a reason cut sh", "\n"},
      {"whole", "2026-01-01 00:00:00 [1] a whole line\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    const std::string name = c.why;
    fs::create_directories(Folder(name));
    WriteBytes(LogIn(name), c.before);
    {
      RealEventLog log(Folder(name));
      log.Write("started with 1 argument");
      log.Write("a reason");
    }
    const std::optional<std::string> now = ReadBytes(LogIn(name));
    ASSERT_TRUE(now) << c.why;
    const std::string start = c.before + c.before_the_line;
    EXPECT_EQ(now->substr(0, start.size()), start) << c.why;
    EXPECT_TRUE(HoldsLines(now->substr(start.size()), {"started with 1 argument", "a reason"}))
        << c.why;
  }
}

TEST_F(RealEventLogTest, ALogLargerThanTheLimitIsMovedAsideAtTheStart) {
  struct Case {
    const char* why;
    std::uint64_t size;
    bool moved;
  } const cases[] = {
      {"at the limit", kEventLogLimit, false},
      {"one byte more", kEventLogLimit + 1, true},
      {"several times larger", 5 * kEventLogLimit, true},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.size);
    fs::create_directories(Folder(name));
    const std::string old = std::string(static_cast<std::size_t>(c.size) - 1, 'x') + "\n";
    WriteBytes(LogIn(name), old);
    WriteBytes(OldLogIn(name), "the log moved aside before");
    {
      RealEventLog log(Folder(name));
      log.Write("new");
    }
    const std::optional<std::string> now = ReadBytes(LogIn(name));
    if (c.moved) {
      EXPECT_EQ(ReadBytes(OldLogIn(name)), old) << c.why;
      EXPECT_TRUE(HoldsLines(now, {"new"})) << c.why;
    } else {
      EXPECT_EQ(ReadBytes(OldLogIn(name)), "the log moved aside before") << c.why;
      ASSERT_TRUE(now) << c.why;
      EXPECT_EQ(now->substr(0, old.size()), old) << c.why;
      EXPECT_TRUE(HoldsLines(now->substr(old.size()), {"new"})) << c.why;
    }
  }
}

TEST_F(RealEventLogTest, ALogThatCannotBeWrittenIsLeftAloneQuietly) {
  // A file where the folder should be, a folder where the file should be.
  WriteBytes(scratch_.path() + "file", "a file");
  fs::create_directories(LogIn("folder"));
  const std::optional<std::string> folders[] = {Folder("file"), Folder("file/below"),
                                                Folder("folder"), std::nullopt};
  for (const std::optional<std::string>& folder : folders) {
    RealEventLog log(folder);
    log.Write("lost");
  }
  EXPECT_EQ(ReadBytes(scratch_.path() + "file"), "a file");
  EXPECT_TRUE(fs::is_directory(LogIn("folder")));
  EXPECT_TRUE(fs::is_empty(LogIn("folder")));
}

}  // namespace
