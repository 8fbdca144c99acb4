// The Win32 launcher against real processes: copies of the stand-in tool
// that record how they were started.
#include "platform/process_launcher.h"

#include <gtest/gtest.h>

#include "platform/win32_util.h"
#include "tests/win32/test_support.h"
#include "text/command_line.h"

namespace {

using win32_test::PlaceStandIn;
using win32_test::StandInRun;
using win32_test::StandInRuns;
using Words = std::vector<std::string>;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string CurrentDirectory() {
  char directory[MAX_PATH * 4];
  return std::string(directory, GetCurrentDirectoryA(sizeof directory, directory));
}

// The words after the program in a command line.
Words ParametersIn(const std::string& command_line) {
  Words words = SplitCommandLineWords<char>(command_line);
  words.erase(words.begin());
  return words;
}

class Win32Launcher : public ::testing::Test {
 protected:
  win32_test::ScratchFolder folder_;
  const std::string dir_ = folder_.path();
  RealProcessLauncher launcher_;
};

TEST_F(Win32Launcher, RunAndWaitGivesTheExitCodeAsASignedNumber) {
  const std::string tool = dir_ + "DGAVCIndex.exe";
  PlaceStandIn(tool);
  const struct {
    const char* ending;
    std::int32_t exit_code;
  } cases[] = {
      {"0", 0},
      {"3", 3},
      {"255", 255},
      {"3221225477", -1073741819},  // 0xC0000005, as a crashed program ends
      {"crash", -1073741819},       // a real access violation
      {"-1", -1},                   // cannot be told from a failed start
  };
  for (const auto& c : cases) {
    win32_test::SetStandInEnding(tool, c.ending);
    EXPECT_EQ(launcher_.RunAndWait(tool, "-i x"), c.exit_code) << c.ending;
  }
  // Each call waited for its tool, so every run is on record.
  EXPECT_EQ(StandInRuns(tool).size(), std::size(cases));
}

TEST_F(Win32Launcher, RunAndWaitGivesMinusOneWhenNothingCanBeStarted) {
  win32_test::WriteFileBytes(dir_ + "DGIndex.exe", "this is not a program\r\n");
  win32_test::MakeFolder(dir_ + "folder.exe");
  for (const std::string& program : {dir_ + "missing.exe", dir_ + "DGIndex.exe",
                                     dir_ + "folder.exe", std::string(), std::string("  ")})
    EXPECT_EQ(launcher_.RunAndWait(program, "-i x"), -1) << program;
}

TEST_F(Win32Launcher, RunAndWaitHandsOverTheQuotedPathAndTheParametersByteForByte) {
  win32_test::MakeFolder(dir_ + "my tools");
  const std::string tool = dir_ + "my tools\\DGIndex.exe";
  PlaceStandIn(tool);
  const std::string parameter_strings[] = {
      "-OM=2 -IF=[C:\\v\\clip.mpg] -OF=[C:\\v\\clip.mpg] -exit",
      " two  blanks\tand a tab  ",  // nothing trimmed or joined
      "-i \"C:\\my videos\\a b.mkv\" -o \"\" \"",
      "",
  };
  for (const std::string& parameters : parameter_strings) {
    win32_test::ForgetStandInRuns(tool);
    ASSERT_EQ(launcher_.RunAndWait(tool, parameters), 0) << parameters;
    const std::vector<StandInRun> runs = StandInRuns(tool);
    ASSERT_EQ(runs.size(), 1u) << parameters;
    EXPECT_EQ(runs[0].command_line, Quoted(tool) + " " + parameters);
    EXPECT_EQ(runs[0].current_directory, CurrentDirectory()) << "the caller's directory";
    EXPECT_EQ(runs[0].show_window, "none") << "the tool shows its window its own way";
    EXPECT_EQ(runs[0].error_mode, win32_test::ErrorModeGivenToChildren());
  }
}

// The wrapper opened by its bare name, and through a command script that
// the shell runs and that runs the real wrapper beside itself.
TEST_F(Win32Launcher, OpenMinimisedStartsABareNameInTheGivenFolder) {
  std::string video = "C:\\my videos\\clip.mkv";
  if (GetACP() == 1252)
    video =
        "C:\\my videos\\Gr\xfc\xdf"
        "e.mkv";  // ANSI bytes arrive as such
  const std::string parameters = "-i \"" + video + ".avs\" -v \"" + video + ".avi\"";
  int folder = 0;
  for (const std::string opened : {"makeAVIS.exe", "wrap.cmd"}) {
    const std::string tools = dir_ + "Tools Folder " + std::to_string(++folder) + "\\";
    win32_test::MakeFolder(tools);
    PlaceStandIn(tools + "makeAVIS.exe");
    win32_test::WriteFileBytes(tools + "wrap.cmd", "@\"%~dp0makeAVIS.exe\" %*\r\n");

    EXPECT_TRUE(launcher_.OpenMinimised(opened, parameters, tools)) << opened;
    ASSERT_TRUE(win32_test::WaitForStandInRuns(tools + "makeAVIS.exe", 1)) << opened;
    const StandInRun run = StandInRuns(tools + "makeAVIS.exe").at(0);
    EXPECT_EQ(ParametersIn(run.command_line), Words({"-i", video + ".avs", "-v", video + ".avi"}))
        << run.command_line;
    EXPECT_EQ(run.current_directory + "\\", tools) << opened;
    if (opened != "makeAVIS.exe") continue;  // the rest is the command interpreter's to pass on
    EXPECT_EQ(run.show_window, "2") << "SW_SHOWMINIMIZED";
    EXPECT_EQ(run.error_mode, win32_test::ErrorModeGivenToChildren());
  }
}

TEST_F(Win32Launcher, OpenMinimisedTakesAFullPathAndEmptyParameters) {
  const std::string tools = dir_ + "tools\\";
  const std::string other = dir_ + "other\\";
  win32_test::MakeFolder(tools);
  win32_test::MakeFolder(other);
  PlaceStandIn(other + "wrapper.exe");

  EXPECT_TRUE(launcher_.OpenMinimised(other + "wrapper.exe", "", tools));
  ASSERT_TRUE(win32_test::WaitForStandInRuns(other + "wrapper.exe", 1));
  const StandInRun run = StandInRuns(other + "wrapper.exe").at(0);
  EXPECT_EQ(ParametersIn(run.command_line), Words{}) << run.command_line;
  EXPECT_EQ(run.current_directory + "\\", tools);
}

TEST_F(Win32Launcher, OpenMinimisedIsFalseForAProgramThatIsNotThere) {
  PlaceStandIn(dir_ + "makeAVIS.exe");
  win32_test::MakeFolder(dir_ + "empty");
  EXPECT_FALSE(launcher_.OpenMinimised("makeAVIS.exe", "-i x", dir_ + "empty\\"));
  EXPECT_FALSE(launcher_.OpenMinimised(dir_ + "missing.exe", "-i x", dir_));
  // A start that works, afterwards: once it has recorded its run, a tool
  // started wrongly before it would have recorded its own.
  EXPECT_TRUE(launcher_.OpenMinimised("makeAVIS.exe", "-i marker", dir_));
  ASSERT_TRUE(win32_test::WaitForStandInRuns(dir_ + "makeAVIS.exe", 1));
  EXPECT_EQ(StandInRuns(dir_ + "makeAVIS.exe").size(), 1u);
}

}  // namespace
