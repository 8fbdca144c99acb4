#include "app/entry.h"

#include <gtest/gtest.h>

#include <new>

#include "tests/fakes.h"
#include "text/program_location.h"

namespace {

class FixedStartup : public Startup {
 public:
  std::vector<ProgramArgument> arguments;
  std::string executable = "C:\\Tools\\Vidbinder.exe";
  std::vector<ProgramArgument> Arguments() override { return arguments; }
  std::string ExecutablePath() override { return executable; }
};

// A file system that runs out of memory on the first question.
class ExhaustedFileSystem : public MemoryFileSystem {
 public:
  bool IsExistingFile(const std::string&) override { throw std::bad_alloc(); }
};

TEST(RunProgram, WithoutArgumentShowsTheNoticeAndTouchesNothing) {
  FakeSystem fake;
  FixedStartup startup;
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  ASSERT_EQ(fake.ui.notices.size(), 1u);
  EXPECT_EQ(fake.ui.notices[0].caption, "Vidbinder Information");
  EXPECT_EQ(fake.ui.notices[0].text, "Videodatei als Parameter erforderlich.");
  EXPECT_TRUE(fake.files.written.empty());
  EXPECT_EQ(fake.ui.beeps, 0);
}

TEST(RunProgram, RunsTheJobOnTheFirstArgumentBesideTheProgram) {
  FakeSystem fake;
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\a b.mpg"}, {"C:\\v\\second.mpg"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.files.files.count("C:\\v\\a b.mpg.avs"), 1u);
  EXPECT_EQ(fake.files.files.count("C:\\Tools\\Vidbinder"), 1u);
  EXPECT_EQ(fake.files.files.count("C:\\v\\second.mpg.avs"), 0u);
}

TEST(RunProgram, RefusesAPathThatWouldNotNameTheSameFile) {
  const ProgramArgument refused[] = {
      {"C:\\v\\F?.mkv", false},  // the code page could not hold the name
      {"/v/a\".mkv"},
      {"/v/a\n.mkv"},
      {"/v/a\x7f.mkv"},
      {"/v/a\x01.mkv"},
  };
  for (const ProgramArgument& argument : refused) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    FixedStartup startup;
    startup.arguments = {argument};
    EXPECT_EQ(RunProgram(startup, fake.system), 0);
    EXPECT_EQ(fake.ui.beeps, 1) << argument.bytes;
    EXPECT_TRUE(fake.files.written.empty()) << argument.bytes;
    EXPECT_TRUE(fake.processes.ran.empty());
  }
}

TEST(RunProgram, WithoutItsOwnFolderItBeepsAndDoesNothing) {
  // An empty path is what the system gives when it cannot say; a path
  // without a separator names no folder. Either way the tools and settings
  // files would come from the current directory.
  for (const char* executable : {"", "Vidbinder.exe", "C:/Tools/Vidbinder.exe"}) {
    FakeSystem fake;
    fake.files.files["DGIndex.exe"] = "exe";
    fake.files.files["Vidbinder.exe"] = "exe";
    FixedStartup startup;
    startup.executable = executable;
    startup.arguments = {{"C:\\v\\clip.mpg"}};
    EXPECT_EQ(RunProgram(startup, fake.system), 0) << executable;
    EXPECT_EQ(fake.ui.beeps, 1) << executable;
    EXPECT_TRUE(fake.ui.notices.empty()) << executable;
    EXPECT_TRUE(fake.files.written.empty()) << executable;
    EXPECT_TRUE(fake.processes.ran.empty()) << executable;
    EXPECT_TRUE(fake.processes.opened.empty()) << executable;
  }
}

TEST(RunProgram, AnyFailureFromTheJobIsOneBeepAndExitCodeZero) {
  FakeSystem fake;
  fake.files.unwritable.insert("C:\\v\\clip.mkv.avs");
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\clip.mkv"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 1);
  EXPECT_TRUE(fake.ui.notices.empty());

  ExhaustedFileSystem exhausted;
  ScriptedUserInterface ui;
  RecordingLauncher launcher;
  const TextRules rules = WindowsLikeRules();
  System system{exhausted, launcher, ui, rules};
  EXPECT_EQ(RunProgram(startup, system), 0);
  EXPECT_EQ(ui.beeps, 1);
}

TEST(LocateProgram, SplitsAfterTheLastSeparatorOnly) {
  struct Case {
    const char* path;
    char separator;
    const char* dir;
    const char* file_name;
  } cases[] = {
      {"C:\\Tools\\Vidbinder.exe", '\\', "C:\\Tools\\", "Vidbinder.exe"},
      {"Z:\\my tools\\V.exe", '\\', "Z:\\my tools\\", "V.exe"},
      {"C:/Tools/V.exe", '\\', "", "C:/Tools/V.exe"},  // only the backslash counts
      {"C:V.exe", '\\', "", "C:V.exe"},
      {"", '\\', "", ""},
      {"/opt/vb/vidbinder", '/', "/opt/vb/", "vidbinder"},
  };
  for (const Case& c : cases) {
    const ProgramLocation location = LocateProgram(c.path, c.separator);
    EXPECT_EQ(location.dir, c.dir) << c.path;
    EXPECT_EQ(location.file_name, c.file_name) << c.path;
  }
}

}  // namespace
