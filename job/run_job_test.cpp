#include "job/run_job.h"

#include <gtest/gtest.h>

#include "tests/fakes.h"
#include "text/line_list.h"

namespace {

using Ran = std::vector<RecordingLauncher::Ran>;

// The folder ends in a separator because the job joins dir and names without adding one. Dropping
// ".exe" gives the settings base C:\Tools\Vidbinder, from which the .ini, .txt and sample paths in
// these tests follow.
const ProgramLocation kProgram{"C:\\Tools\\", "Vidbinder.exe"};
constexpr char kVideo[] = "C:\\v\\clip.mkv";

// The script the built-in template gives for C:\v\clip.mkv with the given
// template line made active.
std::string BuiltInScript(int active_line) {
  // Positions count from 0 and match the template's line numbers, so the order here must follow
  // the template.
  const char* lines[] = {"#load_stdcall_plugin(\"yadif.dll\")",
                         "#AVCSource(\"C:\\v\\clip.mkv.dga\")",
                         "#AVISource(\"C:\\v\\clip.mkv\")",
                         "#MPEG2Source(\"C:\\v\\clip.mkv.d2v\")",
                         "#DirectShowSource(\"C:\\v\\clip.mkv\", FPS=25)",
                         "#crop(0, 0, 64, 544)",
                         "#AutoCrop()",
                         "#Yadif()",
                         "#fadein(15).fadeout(15)"};
  std::string script;
  // Adding 1 to the pointer skips the leading "#". With active_line 1, the second line becomes
  // AVCSource(...) and the other eight stay comments.
  for (int i = 0; i < 9; ++i) script += std::string(lines[i] + (i == active_line ? 1 : 0)) + "\r\n";
  return script;
}

class RunJobTest : public ::testing::Test {
 protected:
  void Run(const std::string& video = kVideo) { RunJob(video, kProgram, fake_.system); }
  // Detection asks only whether the file exists, so the content is arbitrary.
  void AddTool(const char* name) { files().files[std::string("C:\\Tools\\") + name] = "exe"; }
  MemoryFileSystem& files() { return fake_.files; }
  RecordingLauncher& launcher() { return fake_.processes; }
  ScriptedUserInterface& ui() { return fake_.ui; }

  FakeSystem fake_;
};

TEST_F(RunJobTest, TypicalRunWithTheAvcIndexerAndNoSettingsFiles) {
  AddTool("DGAVCIndex.exe");
  Run();
  // Both tools get a line although only one is installed, and "%1" stays unfilled so that the file
  // serves later videos.
  EXPECT_EQ(files().files["C:\\Tools\\Vidbinder.ini"],
            "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e\r\n"
            "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit\r\n");
  // The sample keeps "%1" and ends with the directive line; the script checked next has the path
  // filled in and no directive.
  EXPECT_EQ(files().files["C:\\Tools\\Vidbinder"],
            "#load_stdcall_plugin(\"yadif.dll\")\r\nAVCSource(\"%1.dga\")\r\n#AVISource(\"%1\")\r\n"
            "#MPEG2Source(\"%1.d2v\")\r\n#DirectShowSource(\"%1\", FPS=25)\r\n"
            "#crop(0, 0, 64, 544)\r\n#AutoCrop()\r\n#Yadif()\r\n#fadein(15).fadeout(15)\r\n"
            "makeAVIS\r\n");
  EXPECT_EQ(files().files["C:\\v\\clip.mkv.avs"], BuiltInScript(1));
  EXPECT_EQ(launcher().ran, (Ran{{"C:\\Tools\\DGAVCIndex.exe",
                                  "-i \"C:\\v\\clip.mkv\" -o \"C:\\v\\clip.mkv.dga\" -a -e"}}));
  ASSERT_EQ(launcher().opened.size(), 1u);
  // The wrapper is named without a folder; the program folder travels separately as the directory.
  EXPECT_EQ(launcher().opened[0].program, "makeAVIS.exe");
  EXPECT_EQ(launcher().opened[0].parameters,
            "-i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\"");
  EXPECT_EQ(launcher().opened[0].directory, "C:\\Tools\\");
  EXPECT_TRUE(ui().questions.empty());
  EXPECT_EQ(ui().beeps, 0);
}

TEST_F(RunJobTest, IndexerDetectionChoosesSourceLineAndCommandLine) {
  struct Case {
    // With both tools present DGAVCIndex wins although DGIndex is added first: the order of
    // kIndexingTools decides.
    std::vector<const char*> tools;
    int active_line;
    Ran ran;  // empty when no indexer runs
  } cases[] = {
      {{}, 4, {}},
      {{"DGIndex.exe"},
       3,
       {{"C:\\Tools\\DGIndex.exe", "-OM=2 -IF=[C:\\v\\clip.mkv] -OF=[C:\\v\\clip.mkv] -exit"}}},
      {{"DGIndex.exe", "DGAVCIndex.exe"},
       1,
       {{"C:\\Tools\\DGAVCIndex.exe", "-i \"C:\\v\\clip.mkv\" -o \"C:\\v\\clip.mkv.dga\" -a -e"}}},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    for (const char* tool : c.tools) fake.files.files[std::string("C:\\Tools\\") + tool] = "exe";
    RunJob(kVideo, kProgram, fake.system);
    EXPECT_EQ(fake.files.files["C:\\v\\clip.mkv.avs"], BuiltInScript(c.active_line));
    EXPECT_EQ(fake.processes.ran, c.ran);
    // Parameters are read only once a tool is found, so a job without an indexer creates no .ini.
    EXPECT_EQ(fake.files.files.count("C:\\Tools\\Vidbinder.ini"), c.tools.empty() ? 0u : 1u);
    // Without an indexer the result stays 0, which lets the wrapper start.
    EXPECT_EQ(fake.processes.opened.size(), 1u);
  }
}

TEST_F(RunJobTest, IndexerResultDecidesAboutTheAviWrapper) {
  struct Case {
    // Only the sign matters: 1 and 3 still count as success, while 0xC0000005 becomes -1073741819
    // as a signed value and stops the job.
    std::int32_t exit_code;
    bool wrapper_starts;
    // Means that a start was attempted; the launcher records the call even when open_succeeds is
    // false.
    bool wrapper_started;
    int beeps;
  } cases[] = {
      {0, true, true, 0},
      {1, true, true, 0},
      {3, true, true, 0},
      {0, false, true, 0},  // a wrapper that cannot start after the script is silent
      {-1, true, false, 1},
      {static_cast<std::int32_t>(0xC0000005u), true, false, 1},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.processes.exit_code = c.exit_code;
    fake.processes.open_succeeds = c.wrapper_starts;
    RunJob(kVideo, kProgram, fake.system);
    // The script is written before the indexer runs, so it remains even when the indexer fails.
    EXPECT_EQ(fake.files.files.count("C:\\v\\clip.mkv.avs"), 1u) << c.exit_code;
    EXPECT_EQ(fake.processes.opened.size(), c.wrapper_started ? 1u : 0u) << c.exit_code;
    EXPECT_EQ(fake.ui.beeps, c.beeps) << c.exit_code;
  }
}

TEST_F(RunJobTest, UnwritableFileEndsTheJobWithOneBeepBeforeAnyToolRuns) {
  // The sample template, then the script.
  for (const char* unwritable : {"C:\\Tools\\Vidbinder", "C:\\v\\clip.mkv.avs"}) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGAVCIndex.exe"] = "exe";
    fake.files.unwritable.insert(unwritable);
    RunJob(kVideo, kProgram, fake.system);
    EXPECT_EQ(fake.ui.beeps, 1) << unwritable;
    // A failed sample write returns before the script is attempted, so the script is missing in
    // both cases.
    EXPECT_EQ(fake.files.files.count("C:\\v\\clip.mkv.avs"), 0u) << unwritable;
    EXPECT_TRUE(fake.processes.ran.empty()) << unwritable;
    EXPECT_TRUE(fake.processes.opened.empty()) << unwritable;
  }
}

TEST_F(RunJobTest, ScriptInputIsAskedAboutAndTheAnswerDecides) {
  struct Case {
    const char* video;
    bool answer_yes;
    // Here a wrapper that fails to start does beep, unlike one started after the indexer.
    bool wrapper_starts;
    bool script_written;
    std::string wrapper_parameters;  // "" when the wrapper is not started
    int beeps;
  } cases[] = {
      {"D:\\a\\film.AVS", true, true, false, "-i \"D:\\a\\film.AVS\" -v \"D:\\a\\film.AVS.avi\"",
       0},
      {"D:\\a\\film.avs", true, false, false, "-i \"D:\\a\\film.avs\" -v \"D:\\a\\film.avs.avi\"",
       1},
      {"D:\\a\\film.avs", false, true, true,
       "-i \"D:\\a\\film.avs.avs\" -v \"D:\\a\\film.avs.avi\"", 0},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGAVCIndex.exe"] = "exe";
    fake.ui.answer_yes = c.answer_yes;
    fake.processes.open_succeeds = c.wrapper_starts;
    RunJob(c.video, kProgram, fake.system);
    const std::string why = std::string(c.video) + (c.answer_yes ? " yes" : " no");
    ASSERT_EQ(fake.ui.questions.size(), 1u) << why;
    EXPECT_EQ(fake.ui.questions[0].caption, "Vidbinder: AVS Datei");
    EXPECT_EQ(fake.ui.questions[0].text, "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?");
    EXPECT_EQ(fake.files.files.count(std::string(c.video) + ".avs"), c.script_written ? 1u : 0u)
        << why;
    // A yes returns before the indexer; a no goes through the normal job, which appends a second
    // ".avs" to the script's name.
    EXPECT_EQ(fake.processes.ran.size(), c.script_written ? 1u : 0u) << why;
    ASSERT_EQ(fake.processes.opened.size(), 1u) << why;
    EXPECT_EQ(fake.processes.opened[0].parameters, c.wrapper_parameters) << why;
    EXPECT_EQ(fake.ui.beeps, c.beeps) << why;
  }
}

TEST_F(RunJobTest, ScriptInputWithoutAWrapperAsksNothing) {
  // A template without a directive leaves the wrapper name empty, which skips both the question
  // and the final start.
  files().files["C:\\Tools\\Vidbinder.txt"] = "AVISource(\"%1\")\r\n";
  Run("D:\\a\\film.avs");
  EXPECT_TRUE(ui().questions.empty());
  EXPECT_EQ(files().files["D:\\a\\film.avs.avs"], "AVISource(\"D:\\a\\film.avs\")\r\n");
  EXPECT_TRUE(launcher().opened.empty());
}

TEST_F(RunJobTest, OnlyAnExactDotAvsExtensionIsScriptInput) {
  for (const char* video :
       {"D:\\a\\film.avsx", "D:\\a.avs\\film", "D:\\a\\filmavs", "D:\\a\\f.av"}) {
    FakeSystem fake;
    RunJob(video, kProgram, fake.system);
    EXPECT_TRUE(fake.ui.questions.empty()) << video;
  }
}

TEST_F(RunJobTest, EveryJobRebuildsScriptAndSampleForTheIndexerFound) {
  AddTool("DGIndex.exe");
  Run();
  EXPECT_EQ(files().files["C:\\v\\clip.mkv.avs"], BuiltInScript(3));
  AddTool("DGAVCIndex.exe");
  Run();
  EXPECT_EQ(files().files["C:\\v\\clip.mkv.avs"], BuiltInScript(1));
  // The line break directly before the name proves that the "#" is gone.
  EXPECT_NE(files().files["C:\\Tools\\Vidbinder"].find("\r\nAVCSource("), std::string::npos);
}

TEST_F(RunJobTest, ASampleThatIsAlreadyRightIsNotWrittenAgain) {
  // A program folder the user cannot write to, with the right sample in it.
  const std::string sample = "C:\\Tools\\Vidbinder";
  AddTool("DGIndex.exe");
  // An existing .ini keeps the first run from creating one, so the list of writes below holds just
  // the sample and the script.
  files().files["C:\\Tools\\Vidbinder.ini"] = "DGIndex_Param=x\r\n";
  Run();
  ASSERT_EQ(files().written, (std::vector<std::string>{sample, "C:\\v\\clip.mkv.avs"}));
  files().unwritable = {sample, "C:\\Tools\\Vidbinder.ini"};
  files().written.clear();
  Run();
  EXPECT_EQ(files().written, std::vector<std::string>{"C:\\v\\clip.mkv.avs"});
  EXPECT_EQ(ui().beeps, 0);
  EXPECT_EQ(launcher().ran.size(), 2u);
  // Another indexer wants another sample: that one cannot be written.
  AddTool("DGAVCIndex.exe");
  Run();
  EXPECT_EQ(ui().beeps, 1);
  EXPECT_EQ(launcher().ran.size(), 2u);
}

// The extra ".sample" depends on the full path equalling the program's own, so vidbinder.bin does
// not trigger it but vidbinder.sample does.
TEST(SampleTemplatePath, TheSystemsSuffixAndNeverTheProgramItself) {
  struct Case {
    std::string settings_base;
    ProgramLocation program;
    PathSyntax paths;
    std::string sample;
  } cases[] = {
      {"C:\\Tools\\Vidbinder", kProgram, kWindowsPaths, "C:\\Tools\\Vidbinder"},
      {"C:\\Tools\\Vidbinder",
       {"C:\\Tools\\", "Vidbinder"},
       kWindowsPaths,
       "C:\\Tools\\Vidbinder.sample"},
      {"/opt/v/vidbinder", {"/opt/v/", "vidbinder"}, kPosixPaths, "/opt/v/vidbinder.sample"},
      // A renamed binary beside a launcher script of the bare name.
      {"/opt/v/vidbinder", {"/opt/v/", "vidbinder.bin"}, kPosixPaths, "/opt/v/vidbinder.sample"},
      {"/opt/v/vidbinder",
       {"/opt/v/", "vidbinder.sample"},
       kPosixPaths,
       "/opt/v/vidbinder.sample.sample"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SampleTemplatePath(c.settings_base, c.program, c.paths), c.sample) << c.sample;
}

}  // namespace
