// End to end on POSIX systems: the program in surroundings that once made it
// work on the wrong files or run the wrong tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/text_fixtures.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

TEST(PosixReliability, ARelativeVideoPathNamesTheFileInTheCurrentDirectory) {
  // The program runs with the video folder as its current directory; the
  // tools run elsewhere (the wrapper in the program folder), so they must
  // get the absolute path, joined as given: "sub/.." is not folded away.
  struct Case {
    std::string argument;
    std::string script_dir;  // below the video folder
  } cases[] = {
      {"clip.mkv", ""},
      {"./sub/../my clip.mkv", ""},
      {"sub/clip.mkv", "sub/"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    h.MakeDir(h.VideoDir() + "sub");
    const std::string video = h.AddVideo(c.argument);
    const ProgramRun run = h.Run({c.argument});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.argument;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.argument;
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << c.argument;
    const std::string video_name = video.substr(video.rfind('/') + 1);
    EXPECT_EQ(h.Names(h.VideoDir() + c.script_dir),
              (c.script_dir.empty() ? Words{video_name, video_name + ".avs", "sub"}
                                    : Words{video_name, video_name + ".avs"}))
        << c.argument;
    EXPECT_EQ(h.Names(h.ProgramDir()), Words({"DGAVCIndex.exe", "makeAVIS.exe", "vidbinder",
                                              "vidbinder.ini", "vidbinder.sample"}))
        << "nothing lands in the program folder: " << c.argument;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}))
        << c.argument;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}}))
        << c.argument;
  }
}

TEST(PosixReliability, WithoutItsOwnLocationTheProgramBeepsAndDoesNothing) {
  // A program path too long for the system to report leaves the program
  // without its folder. Its current directory (the video folder) holds
  // tools of the right names: none of them may run, nothing may be written.
#ifdef VIDBINDER_E2E_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime itself writes a warning when it cannot read the "
                  "program's path";
#endif
  Harness h;
  if (!h.MoveProgramBeyondPathLimit()) GTEST_SKIP() << "cannot be arranged on this system";
  const UsualTools in_program_dir(h);
  const std::string indexer = h.VideoDir() + "DGAVCIndex.exe";
  const std::string wrapper = h.VideoDir() + "makeAVIS.exe";
  h.AddTool(indexer);
  h.AddTool(wrapper);
  const std::string video = h.AddVideo("clip.mkv");
  const Words video_dir_before = h.Names(h.VideoDir());
  const Words program_dir_before = h.Names(h.ProgramDir());
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_EQ(h.Names(h.VideoDir()), video_dir_before);
  EXPECT_EQ(h.Names(h.ProgramDir()), program_dir_before);
  for (const std::string& tool : {indexer, wrapper, in_program_dir.indexer, in_program_dir.wrapper})
    EXPECT_EQ(h.RunsOf(tool), Runs{}) << tool;
}

TEST(PosixReliability, AnIndexerThatCannotBeExecutedBeepsAndStartsNoWrapper) {
  // Whatever the C library does when an exec fails (a fork-based spawn, as
  // under valgrind, reports exit code 127), the indexer counts as not run.
  // Also run under valgrind by the test "e2e_under_valgrind".
  struct Case {
    const char* why;
    bool executable_bit;
  } cases[] = {
      {"no program format", true},
      {"not executable", false},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    h.AddTool(wrapper);
    if (c.executable_bit)
      h.AddBrokenTool(indexer);
    else
      h.WriteFile(indexer, "#!/bin/sh\nexit 0\n");  // a new file: no execute bit
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << c.why;
    EXPECT_EQ(h.RunsOf(wrapper), Runs{}) << c.why;
  }
}

// A stand-in at path that records its arguments (NUL-separated) in
// record + ".args" and the signals it found ignored, as the kernel lists
// them, in record + ".signals".
void AddSignalReporter(Harness& h, const std::string& path, const std::string& record) {
  h.WriteFile(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                  record +
                  ".args'\n"
                  "grep '^SigIgn:' /proc/$$/status > '" +
                  record + ".signals'\n");
  chmod(path.c_str(), 0755);
}

TEST(PosixReliability, ToolsDoNotInheritTheSignalsTheProgramIgnores) {
  // An ignored signal survives exec: a tool started with SIGPIPE ignored
  // would not end when its output pipe closes, one with SIGXFSZ ignored
  // would go on past its file size limit. The program inherits both ignored
  // (as it also ignores them itself); its tools must start with defaults.
  Harness h;
  const std::string records = h.VideoDir() + "records/";
  h.MakeDir(records);
  AddSignalReporter(h, h.ProgramDir() + "DGAVCIndex.exe", records + "indexer");
  AddSignalReporter(h, h.ProgramDir() + "makeAVIS.exe", records + "wrapper");
  struct sigaction ignore {
  }, saved_pipe{}, saved_xfsz{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved_pipe);
  sigaction(SIGXFSZ, &ignore, &saved_xfsz);
  const std::string video = h.AddVideo("clip.mkv");
  const ProgramRun run = h.Run({video});
  sigaction(SIGPIPE, &saved_pipe, nullptr);
  sigaction(SIGXFSZ, &saved_xfsz, nullptr);

  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine));
  EXPECT_EQ(SplitAtNul(h.ReadFile(records + "indexer.args").value_or("")),
            AvcIndexerArguments(video));
  EXPECT_EQ(SplitAtNul(h.ReadFile(records + "wrapper.args").value_or("")), WrapperArguments(video));
  const std::string none_ignored = "SigIgn:\t0000000000000000\n";
  EXPECT_EQ(h.ReadFile(records + "indexer.signals"), none_ignored);
  EXPECT_EQ(h.ReadFile(records + "wrapper.signals"), none_ignored);
}

}  // namespace
}  // namespace e2e
