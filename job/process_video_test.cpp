#include "job/process_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/builtin_template.h"
#include "tests/fakes.h"
#include "text/line_list.h"

namespace {

// " (<the system's name of signal>)", or "" where the system has none.
std::string SignalWords(long signal) {
  const std::string words = platform::DescribeSignal(signal);
  return words.empty() ? std::string() : " (" + words + ")";
}

using Ran = std::vector<FakeTools::Ran>;
using Kind = JobOutcome::Kind;

const ProgramLocation kProgram{"C:\\Tools\\", "Vidbinder.exe"};
constexpr char kVideo[] = "C:\\v\\clip.mkv";

// The script the built-in template gives for C:\v\clip.mkv with the given
// template line made active.
std::string BuiltInScript(int active_line) {
  return builtin_template::Script("C:\\v\\clip.mkv", active_line);
}

// One start with one video: the settings read, the video processed.
JobOutcome StartWith(const std::string& video, FakeSystem& fake, const JobChoices& choices = {}) {
  Settings settings(fake.system, kProgram);
  return ProcessVideo(settings.ForType(VideoTypeOf(video, fake.rules)), kProgram, {video}, 1,
                      choices, fake.system);
}

class ProcessVideoTest : public ::testing::Test {
 protected:
  JobOutcome Run(const std::string& video = kVideo) { return StartWith(video, fake_); }
  void AddTool(const char* name) { files().files[std::string("C:\\Tools\\") + name] = "exe"; }
  MemoryFileSystem& files() { return fake_.files; }
  FakeTools& tools() { return fake_.tools; }
  ScriptedUserInterface& ui() { return fake_.ui; }

  FakeSystem fake_;
};

TEST_F(ProcessVideoTest, TypicalRunWithTheAvcIndexerAndNoSettingsFiles) {
  AddTool("DGAVCIndex.exe");
  EXPECT_EQ(Run().kind, Kind::kDone);
  EXPECT_EQ(files().files["C:\\Tools\\Vidbinder.ini"],
            "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e\r\n"
            "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit\r\n");
  EXPECT_EQ(files().files["C:\\Tools\\Vidbinder"],
            builtin_template::Sample(builtin_template::kAvcSourceLine));
  EXPECT_EQ(files().files["C:\\v\\clip.mkv.avs"], BuiltInScript(1));
  EXPECT_EQ(tools().ran, (Ran{{"C:\\Tools\\DGAVCIndex.exe",
                               "-i \"C:\\v\\clip.mkv\" -o \"C:\\v\\clip.mkv.dga\" -a -e"}}));
  ASSERT_EQ(tools().started.size(), 1u);
  EXPECT_EQ(tools().started[0].program, "C:\\Tools\\makeAVIS.exe");
  EXPECT_EQ(tools().started[0].parameters, "-i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\"");
  EXPECT_EQ(tools().started[0].directory, "C:\\Tools\\");
  EXPECT_TRUE(ui().questions.empty());
  EXPECT_EQ(ui().beeps, 0);
}

TEST_F(ProcessVideoTest, IndexerDetectionChoosesSourceLineAndCommandLine) {
  struct Case {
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
    EXPECT_EQ(StartWith(kVideo, fake).kind, Kind::kDone);
    EXPECT_EQ(fake.files.files["C:\\v\\clip.mkv.avs"], BuiltInScript(c.active_line));
    EXPECT_EQ(fake.tools.ran, c.ran);
    EXPECT_EQ(fake.files.files.count("C:\\Tools\\Vidbinder.ini"), c.tools.empty() ? 0u : 1u);
    EXPECT_EQ(fake.tools.started.size(), 1u);
  }
}

TEST_F(ProcessVideoTest, IndexerResultDecidesAboutTheAviWrapper) {
  const std::optional<platform::ToolEnd> not_started;
  const platform::ToolEnd killed = SignalledBy(11);
  const platform::ToolEnd crashed = ExitedWith(static_cast<std::int32_t>(0xC0000005u));
  // The parameter file's list of exit codes that count as success, where
  // there is one.
  const std::string kNoList;
  struct Case {
    std::optional<platform::ToolEnd> end;  // nullopt: it cannot be started
    std::string success_codes;
    bool wrapper_there;
    bool wrapper_starts;
    bool wrapper_started;
    Kind kind;
  } cases[] = {
      {ExitedWith(0), kNoList, true, true, true, Kind::kDone},
      {ExitedWith(1), kNoList, true, true, true, Kind::kDone},
      {ExitedWith(3), kNoList, true, true, true, Kind::kDone},
      // A wrapper that is not there is no failure; one that cannot start is.
      {ExitedWith(0), kNoList, false, true, false, Kind::kWrapperMissing},
      {ExitedWith(0), kNoList, true, false, false, Kind::kWrapperNotStarted},
      {ExitedWith(-1), kNoList, true, true, false, Kind::kIndexerFailed},
      {crashed, kNoList, true, true, false, Kind::kIndexerFailed},
      {killed, kNoList, true, true, false, Kind::kIndexerFailed},
      {not_started, kNoList, true, true, false, Kind::kIndexerNotStarted},
      // With a list, only the codes it names.
      {ExitedWith(0), "0", true, true, true, Kind::kDone},
      {ExitedWith(1), "0", true, true, false, Kind::kIndexerFailed},
      {ExitedWith(1), " 0, 1 ", true, true, true, Kind::kDone},
      {ExitedWith(-1), "-1", true, true, true, Kind::kDone},
      {killed, "0,11", true, true, false, Kind::kIndexerFailed},
      {crashed, "0; 0xC0000005", true, true, true, Kind::kDone},
      // A line that is no list fails the video before anything is done.
      {ExitedWith(1), "zero", true, true, false, Kind::kSuccessCodesUnreadable},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    if (!c.success_codes.empty())
      fake.files.files["C:\\Tools\\Vidbinder.ini"] = "dgindex_successcodes=" + c.success_codes;
    if (c.end)
      fake.tools.endings["C:\\Tools\\DGIndex.exe"] = *c.end;
    else
      fake.tools.unstartable["C:\\Tools\\DGIndex.exe"] = {2, {}};
    fake.tools.start_succeeds = c.wrapper_starts;
    if (!c.wrapper_there) fake.files.files.erase("C:\\Tools\\makeAVIS.exe");
    const JobOutcome outcome = StartWith(kVideo, fake);
    const std::string why =
        (c.end ? std::to_string(c.end->code) : "not started") + " " + c.success_codes;
    EXPECT_EQ(outcome.kind, c.kind) << why;
    const bool done_nothing = c.kind == Kind::kSuccessCodesUnreadable;
    const bool ran = !done_nothing && c.end;
    EXPECT_EQ(fake.files.files.count("C:\\v\\clip.mkv.avs"), done_nothing ? 0u : 1u) << why;
    EXPECT_EQ(fake.tools.ran.size(), ran ? 1u : 0u) << why;
    EXPECT_EQ(fake.tools.started.size(), c.wrapper_started ? 1u : 0u) << why;
    if (c.kind == Kind::kIndexerFailed || c.kind == Kind::kIndexerNotStarted) {
      EXPECT_EQ(outcome.failure.path, "C:\\Tools\\DGIndex.exe");
    }
    if (c.kind == Kind::kIndexerFailed) {
      EXPECT_EQ(outcome.indexer_end.code, c.end->code) << why;
    }
    if (c.kind == Kind::kIndexerNotStarted) {
      EXPECT_EQ(outcome.failure.reason.code, 2) << "the system's reason";
    }
  }
}

// Each step done leaves its line; a step that failed is told by the
// failure's own line, which the job does not write.
TEST(ProcessVideo, EachStepDoneLeavesItsLineInTheLog) {
  const std::string script = "Skript geschrieben: C:\\v\\clip.mkv.avs";
  const std::string run =
      "Indexer gestartet: C:\\Tools\\DGIndex.exe -OM=2 -IF=[C:\\v\\clip.mkv] -OF=[C:\\v\\clip.mkv] "
      "-exit";
  const std::string wrapper =
      "AVI-Wrapper gestartet: makeAVIS.exe -i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\"";
  struct Case {
    const char* why;
    std::optional<platform::ToolEnd> end;  // nullopt: it cannot be started
    bool wrapper_there, wrapper_starts;
    std::vector<std::string> lines;
  } const cases[] = {
      {"done",
       ExitedWith(0),
       true,
       true,
       {script, run, "C:\\Tools\\DGIndex.exe endete mit Exit-Code 0 (0x00000000)", wrapper}},
      {"a crash code",
       ExitedWith(static_cast<std::int32_t>(0xC0000005u)),
       true,
       true,
       {script, run, "C:\\Tools\\DGIndex.exe endete mit Exit-Code -1073741819 (0xC0000005)"}},
      {"a signal",
       SignalledBy(11),
       true,
       true,
       {script, run, "C:\\Tools\\DGIndex.exe wurde durch Signal 11 beendet" + SignalWords(11)}},
      {"indexer not started", std::nullopt, true, true, {script, run}},
      {"indexer not heard",
       [] {
         platform::ToolEnd end = ExitedWith(0);
         end.unheard = platform::Failure{
             "make a pipe for", "C:\\Tools\\DGIndex.exe", {0, "no descriptor left"}};
         return end;
       }(),
       true,
       true,
       {script, run,
        "die Ausgabe des Indexers bleibt ungelesen: kann für C:\\Tools\\DGIndex.exe keine Pipe "
        "anlegen: no descriptor left",
        "C:\\Tools\\DGIndex.exe endete mit Exit-Code 0 (0x00000000)", wrapper}},
      // One not there is told by the program, which knows whether it was
      // told before in the start.
      {"no wrapper",
       ExitedWith(0),
       false,
       true,
       {script, run, "C:\\Tools\\DGIndex.exe endete mit Exit-Code 0 (0x00000000)"}},
      {"a wrapper that cannot start",
       ExitedWith(0),
       true,
       false,
       {script, run, "C:\\Tools\\DGIndex.exe endete mit Exit-Code 0 (0x00000000)"}},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    if (c.end)
      fake.tools.endings["C:\\Tools\\DGIndex.exe"] = *c.end;
    else
      fake.tools.unstartable["C:\\Tools\\DGIndex.exe"] = {2, {}};
    fake.tools.start_succeeds = c.wrapper_starts;
    if (!c.wrapper_there) fake.files.files.erase("C:\\Tools\\makeAVIS.exe");
    StartWith(kVideo, fake);
    EXPECT_EQ(fake.log.lines, c.lines) << c.why;
  }
}

// What the indexer writes: its last words go with a failure; every change
// of its percentage goes to the user interface, which shows it or not.
TEST_F(ProcessVideoTest, TheIndexersOutputGivesItsLastWordsAndItsProgress) {
  using platform::Stream;
  using Writes = std::vector<std::pair<Stream, std::string>>;
  const Writes writes = {{Stream::kOutput, "Indexing, please wait... 0%"},
                         {Stream::kOutput, "\rIndexing, please wait... 0%"},
                         {Stream::kErrors, "Warning: odd frame\n"},
                         {Stream::kOutput, "\rIndexing, please wait... 37%"},
                         {Stream::kErrors, "Indexing error: broken stream\n\n"}};
  const std::vector<std::string> progress = {kVideo, std::string(kVideo) + " 0%",
                                             std::string(kVideo) + " 37%"};
  struct Case {
    const char* why;
    platform::ToolEnd end;
    Kind kind;
    std::string said;
  } cases[] = {
      {"failed", ExitedWith(-1), Kind::kIndexerFailed, "Indexing error: broken stream"},
      {"done", ExitedWith(0), Kind::kDone, ""},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.tools.endings["C:\\Tools\\DGIndex.exe"] = c.end;
    fake.tools.writes["C:\\Tools\\DGIndex.exe"] = writes;
    const JobOutcome outcome = StartWith(kVideo, fake);
    EXPECT_EQ(outcome.kind, c.kind) << c.why;
    EXPECT_EQ(outcome.indexer_last_words, c.said) << c.why;
    EXPECT_EQ(fake.ui.progress, progress) << c.why;
    EXPECT_EQ(fake.ui.keep_ups, 1) << c.why << ": the interface keeps up while the indexer runs";
  }
}

TEST_F(ProcessVideoTest, UnwritableFileEndsTheJobBeforeAnyToolRuns) {
  struct Case {
    const char* unwritable;
    Kind kind;
  } cases[] = {
      {"C:\\Tools\\Vidbinder", Kind::kSampleNotWritten},
      {"C:\\v\\clip.mkv.avs", Kind::kScriptNotWritten},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGAVCIndex.exe"] = "exe";
    fake.files.unwritable.insert(c.unwritable);
    const JobOutcome outcome = StartWith(kVideo, fake);
    EXPECT_EQ(outcome.kind, c.kind) << c.unwritable;
    EXPECT_EQ(outcome.failure.path, c.unwritable);
    EXPECT_EQ(outcome.failure.reason.reason, "cannot be written") << "the file system's reason";
    EXPECT_EQ(fake.files.files.count("C:\\v\\clip.mkv.avs"), 0u) << c.unwritable;
    EXPECT_TRUE(fake.tools.ran.empty()) << c.unwritable;
    EXPECT_TRUE(fake.tools.started.empty()) << c.unwritable;
    EXPECT_EQ(fake.ui.beeps, 0) << "the job never beeps itself";
  }
}

TEST_F(ProcessVideoTest, ScriptInputIsAskedAboutAndTheAnswerDecides) {
  struct Case {
    const char* video;
    bool answer_yes;
    bool wrapper_there;
    bool script_written;
    std::string wrapper_parameters;  // "" when the wrapper is not started
    Kind kind;
  } cases[] = {
      {"D:\\a\\film.AVS", true, true, false, "-i \"D:\\a\\film.AVS\" -v \"D:\\a\\film.AVS.avi\"",
       Kind::kScriptWrapped},
      {"D:\\a\\film.avs", true, false, false, "", Kind::kWrapperNotStarted},
      {"D:\\a\\film.avs", false, true, true,
       "-i \"D:\\a\\film.avs.avs\" -v \"D:\\a\\film.avs.avi\"", Kind::kDone},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGAVCIndex.exe"] = "exe";
    fake.ui.answer_yes = c.answer_yes;
    if (!c.wrapper_there) fake.files.files.erase("C:\\Tools\\makeAVIS.exe");
    const JobOutcome outcome = StartWith(c.video, fake);
    const std::string why = std::string(c.video) + (c.answer_yes ? " yes" : " no");
    EXPECT_EQ(outcome.kind, c.kind) << why;
    ASSERT_EQ(fake.ui.questions.size(), 1u) << why;
    EXPECT_EQ(fake.ui.questions[0].caption, "Vidbinder: AVS Datei");
    EXPECT_EQ(fake.ui.questions[0].text, "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?");
    EXPECT_EQ(fake.files.files.count(std::string(c.video) + ".avs"), c.script_written ? 1u : 0u)
        << why;
    EXPECT_EQ(fake.tools.ran.size(), c.script_written ? 1u : 0u) << why;
    ASSERT_EQ(fake.tools.started.size(), c.wrapper_parameters.empty() ? 0u : 1u) << why;
    if (!c.wrapper_parameters.empty()) {
      EXPECT_EQ(fake.tools.started[0].parameters, c.wrapper_parameters) << why;
    }
  }
}

// The parameter file's line named after the AVI wrapper ("avfs_Param" for
// avfs.exe, wherever the directive puts it) gives its parameters: "%1" is
// the video, and for a script that is only wrapped the script's path
// without its ".avs", so that "%1.avs" names the script in both cases.
// Without the line, or with an empty one, the fixed patterns stay.
TEST_F(ProcessVideoTest, TheWrappersOwnLineGivesItsParameters) {
  struct Case {
    const char* why;
    std::string directive;
    std::string ini;  // added to the known lines
    const char* video;
    bool answer_yes;
    std::string parameters;
  } const cases[] = {
      {"a video", "makeAVIS=avfs.exe", "avfs_Param=\"%1.avs\"", "C:\\v\\clip.mkv", false,
       "\"C:\\v\\clip.mkv.avs\""},
      // Its ".avs" in any letters: the same file on Windows.
      {"a script wrapped", "makeAVIS=avfs.exe", "avfs_Param=\"%1.avs\"", "C:\\v\\clip.mkv.AVS",
       true, "\"C:\\v\\clip.mkv.avs\""},
      {"a script not wrapped is a video", "makeAVIS=avfs.exe", "avfs_Param=\"%1.avs\"",
       "C:\\v\\clip.avs", false, "\"C:\\v\\clip.avs.avs\""},
      {"a wrapper named by its path", "makeAVIS=C:\\AVFS\\avfs.exe", "AVFS_param=-d \"%1.avs\"",
       "C:\\v\\clip.mkv", false, "-d \"C:\\v\\clip.mkv.avs\""},
      {"makeAVIS's own line", "makeAVIS", "makeAVIS_Param=-i \"%1.avs\" -v \"%1.avi\" -p",
       "C:\\v\\clip.mkv.avs", true, "-i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\" -p"},
      {"no line: the fixed pattern", "makeAVIS=avfs.exe", "", "C:\\v\\clip.mkv", false,
       "-i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\""},
      {"no line, a script: its fixed pattern", "makeAVIS=avfs.exe", "", "C:\\v\\clip.avs", true,
       "-i \"C:\\v\\clip.avs\" -v \"C:\\v\\clip.avs.avi\""},
      {"an empty line is none", "makeAVIS=avfs.exe", "avfs_Param=", "C:\\v\\clip.mkv", false,
       "-i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\""},
      {"another tool's line is not the wrapper's", "makeAVIS=avfs.exe",
       "avfs2_Param=x\r\navfs.exe_Param=y", "C:\\v\\clip.mkv", false,
       "-i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\""},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGAVCIndex.exe"] = "exe";
    fake.files.files["C:\\Tools\\avfs.exe"] = "exe";
    fake.files.files["C:\\AVFS\\avfs.exe"] = "exe";
    fake.files.files["C:\\Tools\\Vidbinder.txt"] = "A(\"%1\")\r\n" + c.directive + "\r\n";
    fake.files.files["C:\\Tools\\Vidbinder.ini"] =
        "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e\r\n" + c.ini + "\r\n";
    fake.ui.answer_yes = c.answer_yes;
    StartWith(c.video, fake);
    ASSERT_EQ(fake.tools.started.size(), 1u) << c.why;
    EXPECT_EQ(fake.tools.started[0].parameters, c.parameters) << c.why;
  }
}

// A wrapper's line is read from the parameter file, which is never made for
// it: a template that runs no indexer leaves no parameter file behind.
TEST_F(ProcessVideoTest, TheWrappersLineMakesNoParameterFile) {
  files().files["C:\\Tools\\Vidbinder.txt"] = "A(\"%1\")\r\nindexer=\r\nmakeAVIS\r\n";
  EXPECT_EQ(Run().kind, Kind::kDone);
  EXPECT_EQ(files().files.count("C:\\Tools\\Vidbinder.ini"), 0u);
  ASSERT_EQ(tools().started.size(), 1u);
  EXPECT_EQ(tools().started[0].parameters, "-i \"C:\\v\\clip.mkv.avs\" -v \"C:\\v\\clip.mkv.avi\"");
}

// A command script cannot be handed a "%" safely: its interpreter expands
// %NAME% even inside quotes. Such a start is refused, after the script too.
TEST_F(ProcessVideoTest, ACommandScriptWrapperIsRefusedAPercentInTheVideoPath) {
  struct Case {
    const char* video;
    bool answer_yes;
    Kind kind;
  } cases[] = {
      {"C:\\v\\a%WINDIR%b.mkv", false, Kind::kWrapperRefused},
      {"C:\\v\\a%WINDIR%b.avs", true, Kind::kWrapperRefused},
      {"C:\\v\\plain.mkv", false, Kind::kDone},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\Vidbinder.txt"] = "A(\"%1\")\r\nmakeAVIS=wrap.cmd\r\n";
    fake.files.files["C:\\Tools\\wrap.cmd"] = "@echo off";
    fake.ui.answer_yes = c.answer_yes;
    const JobOutcome outcome = StartWith(c.video, fake);
    EXPECT_EQ(outcome.kind, c.kind) << c.video;
    EXPECT_EQ(fake.tools.started.size(), c.kind == Kind::kDone ? 1u : 0u) << c.video;
    if (c.kind != Kind::kDone) {
      EXPECT_EQ(outcome.failure.path, "wrap.cmd");
    }
  }
}

TEST_F(ProcessVideoTest, ScriptInputWithoutAWrapperAsksNothing) {
  files().files["C:\\Tools\\Vidbinder.txt"] = "AVISource(\"%1\")\r\n";
  EXPECT_EQ(Run("D:\\a\\film.avs").kind, Kind::kDone);
  EXPECT_TRUE(ui().questions.empty());
  EXPECT_EQ(files().files["D:\\a\\film.avs.avs"], "AVISource(\"D:\\a\\film.avs\")\r\n");
  EXPECT_TRUE(tools().started.empty());
}

TEST_F(ProcessVideoTest, OnlyAnExactDotAvsExtensionIsScriptInput) {
  for (const char* video :
       {"D:\\a\\film.avsx", "D:\\a.avs\\film", "D:\\a\\filmavs", "D:\\a\\f.av"}) {
    FakeSystem fake;
    StartWith(video, fake);
    EXPECT_TRUE(fake.ui.questions.empty()) << video;
  }
}

TEST_F(ProcessVideoTest, EveryJobRebuildsScriptAndSampleForTheIndexerFound) {
  AddTool("DGIndex.exe");
  Run();
  EXPECT_EQ(files().files["C:\\v\\clip.mkv.avs"], BuiltInScript(3));
  AddTool("DGAVCIndex.exe");
  Run();
  EXPECT_EQ(files().files["C:\\v\\clip.mkv.avs"], BuiltInScript(1));
  EXPECT_NE(files().files["C:\\Tools\\Vidbinder"].find("\r\nAVCSource("), std::string::npos);
}

TEST_F(ProcessVideoTest, ASampleThatIsAlreadyRightIsNotWrittenAgain) {
  // A program folder the user cannot write to, with the right sample in it.
  const std::string sample = "C:\\Tools\\Vidbinder";
  AddTool("DGIndex.exe");
  files().files["C:\\Tools\\Vidbinder.ini"] = "DGIndex_Param=x\r\n";
  Run();
  ASSERT_EQ(files().written, (std::vector<std::string>{sample, "C:\\v\\clip.mkv.avs"}));
  files().unwritable = {sample, "C:\\Tools\\Vidbinder.ini"};
  files().written.clear();
  EXPECT_EQ(Run().kind, Kind::kDone);
  EXPECT_EQ(files().written, std::vector<std::string>{"C:\\v\\clip.mkv.avs"});
  EXPECT_EQ(tools().ran.size(), 2u);
  // Another indexer wants another sample: that one cannot be written.
  AddTool("DGAVCIndex.exe");
  EXPECT_EQ(Run().kind, Kind::kSampleNotWritten);
  EXPECT_EQ(tools().ran.size(), 2u);
}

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

namespace {

// The turn across starts is held just around the indexer's run: the
// question, the script and the wrapper's start never wait for anyone, and
// the turn is given back whatever way the indexer ended.
TEST_F(ProcessVideoTest, OnlyTheIndexerRunTakesTheStartsTurn) {
  using Events = std::vector<std::string>;
  struct Case {
    const char* why;
    const char* indexer;  // "" for none beside the program
    std::string video;
    bool answer_yes;
    int exit_code;
    Events events;
  } cases[] = {
      {"indexed and wrapped", "DGAVCIndex.exe", kVideo, false, 0, {"take clip", "give back"}},
      {"the indexer failed", "DGAVCIndex.exe", kVideo, false, 3, {"take clip", "give back"}},
      {"a script only wrapped", "DGAVCIndex.exe", "C:\\v\\clip.avs", true, 0, {}},
      {"no indexer for the type", "", kVideo, false, 0, {}},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    if (*c.indexer) fake.files.files[std::string("C:\\Tools\\") + c.indexer] = "exe";
    fake.files.files[c.video] = "video";
    fake.files.same_file[c.video] = "clip";  // the turn is asked for by the video's identity
    fake.ui.answer_yes = c.answer_yes;
    fake.tools.exit_code = c.exit_code;
    StartWith(c.video, fake);
    EXPECT_EQ(fake.turns.events, c.events) << c.why;
    EXPECT_FALSE(fake.turns.held) << c.why;
    for (const FakeTools::Ran& run : fake.tools.ran)
      EXPECT_TRUE(run.in_turn) << c.why << ": " << run.program;
    for (const FakeTools::Started& start : fake.tools.started)
      EXPECT_FALSE(start.in_turn) << c.why << ": the wrapper runs on, long after the turn";
  }
}

TEST_F(ProcessVideoTest, AStartThatMustWaitForItsTurnSaysSoInTheLog) {
  AddTool("DGAVCIndex.exe");
  fake_.turns.busy = true;
  EXPECT_EQ(Run().kind, Kind::kDone);
  EXPECT_EQ(fake_.turns.events,
            (std::vector<std::string>{"take " + std::string(kVideo), "waits", "give back"}));
  // Told before the indexer runs, and in the notice with the videos left.
  ASSERT_GE(fake_.log.lines.size(), 3u);
  EXPECT_EQ(fake_.log.lines[1], "wartet: ein anderer Start indexiert gerade");
  EXPECT_EQ(fake_.log.lines[2].rfind("Indexer gestartet: ", 0), 0u) << fake_.log.lines[2];
  EXPECT_EQ(fake_.ui.progress,
            (std::vector<std::string>{"waiting " + std::string(kVideo) + " 1", kVideo}));
  ASSERT_EQ(tools().ran.size(), 1u);
  EXPECT_TRUE(tools().ran[0].in_turn);
}

// A start that an indexer made, refused its turn: the script stays, the
// indexer is not run again, and no wrapper starts on what it did not index.
TEST_F(ProcessVideoTest, AStartRefusedItsTurnRunsNoIndexerAndStartsNoWrapper) {
  const struct {
    Turns::Refusal refusal;
    Kind kind;
  } cases[] = {
      {Turns::Refusal::kVideoOfAnEnclosingStart, Kind::kIndexerHandsTheVideoBack},
      {Turns::Refusal::kNestedTooDeep, Kind::kIndexerNestedTooDeep},
  };
  for (const auto& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGAVCIndex.exe"] = "exe";
    fake.files.files["C:\\Tools\\makeAVIS.exe"] = "exe";
    fake.files.files[kVideo] = "video";
    fake.turns.refusal = c.refusal;
    const JobOutcome outcome = StartWith(kVideo, fake);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.failure.path, "C:\\Tools\\DGAVCIndex.exe");
    EXPECT_TRUE(outcome.Failed());
    EXPECT_TRUE(fake.files.files.count(std::string(kVideo) + ".avs"));
    EXPECT_TRUE(fake.tools.ran.empty());
    EXPECT_TRUE(fake.tools.started.empty());
    EXPECT_FALSE(fake.turns.held);
  }
}

// The index a video's indexer writes, named in the parameter file: kept
// after a run that wrote it, judged by the run, and a run skipped where the
// record's entry matches.
class KeptIndexTest : public ::testing::Test {
 public:
  static constexpr char kVideo[] = "C:\\v\\clip.mpg";
  static constexpr char kIndex[] = "C:\\v\\clip.mpg.d2v";
  static constexpr char kIndexer[] = "C:\\Tools\\DGIndex.exe";

  KeptIndexTest() {
    files().files[kIndexer] = "exe";
    files().files[kVideo] = "video";
    files().files["C:\\Tools\\Vidbinder.ini"] =
        "DGIndex_Param=-i %1 -o %1\r\nDGIndex_Index=%1.d2v\r\n";
    // As DGIndex writes its project: a new file each run.
    tools().does[kIndexer] = [this] { Written(kIndex, "DGIndexProjectFile16\r\n"); };
  }
  void Written(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteWholeFile(files(), path, bytes));
  }
  // A start of its own: its own record over the same files, a fresh log.
  JobOutcome Start(const JobChoices& choices = {}) {
    fake_.log.lines.clear();
    fake_.tools.ran.clear();
    fake_.tools.started.clear();
    fake_.turns.events.clear();
    KeptIndexes kept(fake_.files, fake_.log, std::string(FakeSystem::kKeptIndexesPath));
    System system{fake_.files, fake_.tools, fake_.ui, fake_.rules, fake_.log, fake_.turns, kept};
    Settings settings(system, kProgram);
    return ProcessVideo(settings.ForType("mpg"), kProgram, {kVideo}, 1, choices, system);
  }
  std::optional<std::string> Record() {
    const auto found = files().files.find(FakeSystem::kKeptIndexesPath);
    if (found == files().files.end()) return std::nullopt;
    return found->second;
  }
  bool Logged(const std::string& line) {
    return std::find(fake_.log.lines.begin(), fake_.log.lines.end(), line) != fake_.log.lines.end();
  }
  MemoryFileSystem& files() { return fake_.files; }
  FakeTools& tools() { return fake_.tools; }

  FakeSystem fake_;
};

TEST_F(KeptIndexTest, ASecondSendOfAFreshIndexRunsNothingAndTakesNoTurn) {
  EXPECT_EQ(Start().kind, Kind::kDone);
  EXPECT_EQ(tools().ran.size(), 1u);
  const std::optional<std::string> record = Record();
  ASSERT_TRUE(record);
  const KeptIndexesReading reading = ReadKeptIndexes(*record);
  ASSERT_EQ(reading.entries.size(), 1u);
  EXPECT_EQ(reading.entries[0].index.path, kIndex);
  EXPECT_EQ(reading.entries[0].index.stamp, KeptStampText(files().StampOf(kIndex)));
  EXPECT_EQ(reading.entries[0].command,
            (std::vector<std::string>{"-i", kVideo, "-o", kVideo,
                                      "-i C:\\v\\clip.mpg -o C:\\v\\clip.mpg"}));

  files().files.erase(std::string(kVideo) + ".avs");
  for (int send = 2; send <= 3; ++send) {
    EXPECT_EQ(Start().kind, Kind::kDone) << send;
    EXPECT_EQ(tools().ran, Ran{}) << send;
    EXPECT_EQ(fake_.turns.events, std::vector<std::string>{}) << send;
    EXPECT_TRUE(Logged("Index noch frisch, nicht neu indexiert: C:\\v\\clip.mpg.d2v")) << send;
    EXPECT_TRUE(files().files.count(std::string(kVideo) + ".avs")) << send;
    ASSERT_EQ(tools().started.size(), 1u) << send;
    EXPECT_EQ(tools().started[0].program, "C:\\Tools\\makeAVIS.exe") << send;
    EXPECT_EQ(Record(), record) << send << ": a skip writes nothing";
  }
}

// Anything that differs from the entry indexes again, and says what; the
// run's entry is then what the next send finds fresh.
TEST_F(KeptIndexTest, WhatDiffersFromTheEntryIndexesAgain) {
  const struct Case {
    const char* change;
    std::function<void(KeptIndexTest&)> make;
    std::string said;
  } cases[] = {
      {"the video touched", [](KeptIndexTest& t) { t.files().Touch(kVideo); },
       "wird neu indexiert, seit dem letzten Lauf geändert: das Video (Änderungszeit)"},
      {"another video of that name", [](KeptIndexTest& t) { t.Written(kVideo, "video"); },
       "wird neu indexiert, seit dem letzten Lauf geändert: das Video (Änderungszeit)"},
      {"the index touched", [](KeptIndexTest& t) { t.files().Touch(kIndex); },
       "wird neu indexiert, seit dem letzten Lauf geändert: der Index"},
      {"the index removed", [](KeptIndexTest& t) { t.files().files.erase(kIndex); },
       "wird neu indexiert: C:\\v\\clip.mpg.d2v fehlt"},
      {"the indexer replaced", [](KeptIndexTest& t) { t.Written(kIndexer, "exe 2"); },
       "wird neu indexiert, seit dem letzten Lauf geändert: der Indexer"},
      {"the parameter line",
       [](KeptIndexTest& t) {
         t.files().files["C:\\Tools\\Vidbinder.ini"] =
             "DGIndex_Param=-i %1 -o %1 -exit\r\nDGIndex_Index=%1.d2v\r\n";
       },
       "wird neu indexiert, seit dem letzten Lauf geändert: die Parameter"},
  };
  for (const Case& c : cases) {
    KeptIndexTest& t = *this;
    files().files.erase(FakeSystem::kKeptIndexesPath);
    EXPECT_EQ(Start().kind, Kind::kDone) << c.change;
    c.make(t);
    EXPECT_EQ(Start().kind, Kind::kDone) << c.change;
    EXPECT_EQ(tools().ran.size(), 1u) << c.change;
    EXPECT_TRUE(Logged(c.said)) << c.change << ": " << ::testing::PrintToString(fake_.log.lines);
    EXPECT_EQ(Start().kind, Kind::kDone) << c.change;
    EXPECT_EQ(tools().ran, Ran{}) << c.change << ": the new entry is fresh";
  }
  JobChoices reindex;
  reindex.reindex = true;
  const std::optional<std::string> record = Record();
  EXPECT_EQ(Start(reindex).kind, Kind::kDone);
  EXPECT_EQ(tools().ran.size(), 1u);
  EXPECT_TRUE(Logged("wird neu indexiert: --reindex"));
  EXPECT_NE(Record(), record) << "the entry of the new index";
  EXPECT_EQ(Start().kind, Kind::kDone);
  EXPECT_EQ(tools().ran, Ran{});
}

// A run that the exit code calls a success but that left no index it wrote
// fails: no wrapper, no entry. One that rewrote the old index, even with
// the same bytes, wrote it.
TEST_F(KeptIndexTest, ARunThatWritesNoIndexFailsAndKeepsNothing) {
  const struct Case {
    const char* run;
    std::function<void(KeptIndexTest&)> does;
    std::optional<IndexFault> fault;
  } cases[] = {
      {"writes nothing", [](KeptIndexTest&) {}, IndexFault::kMissing},
      {"writes an empty index", [](KeptIndexTest& t) { t.Written(kIndex, ""); },
       IndexFault::kEmpty},
      {"leaves the old index", [](KeptIndexTest&) {}, IndexFault::kUnchanged},
      {"rewrites the old index in place", [](KeptIndexTest& t) { t.files().Touch(kIndex); },
       std::nullopt},
  };
  for (const Case& c : cases) {
    files().files.erase(FakeSystem::kKeptIndexesPath);
    files().files.erase(kIndex);
    if (c.fault != IndexFault::kMissing && c.fault != IndexFault::kEmpty)
      files().files[kIndex] = "an old index";
    KeptIndexTest& t = *this;
    tools().does[kIndexer] = [&t, &c] { c.does(t); };
    const JobOutcome outcome = Start();
    if (!c.fault) {
      EXPECT_EQ(outcome.kind, Kind::kDone) << c.run;
      EXPECT_TRUE(Record()) << c.run;
      continue;
    }
    EXPECT_EQ(outcome.kind, Kind::kIndexNotWritten) << c.run;
    EXPECT_EQ(outcome.index_fault, *c.fault) << c.run;
    EXPECT_EQ(outcome.name, kIndex) << c.run;
    EXPECT_EQ(outcome.failure.path, kIndexer) << c.run;
    EXPECT_TRUE(outcome.Failed()) << c.run;
    EXPECT_EQ(tools().started.size(), 0u) << c.run;
    EXPECT_EQ(Record(), std::nullopt) << c.run;
  }
  // An index line is what asks for the check.
  files().files["C:\\Tools\\Vidbinder.ini"] = "DGIndex_Param=-i %1 -o %1\r\n";
  files().files.erase(kIndex);
  files().files.erase(FakeSystem::kKeptIndexesPath);
  tools().does[kIndexer] = [] {};
  EXPECT_EQ(Start().kind, Kind::kDone);
  EXPECT_EQ(tools().started.size(), 1u);
  EXPECT_EQ(Record(), std::nullopt);
}

// The record is written inside the turn; a start whose record another
// start wrote while it waited looks again in its turn, and finds the index
// that start made fresh.
TEST_F(KeptIndexTest, TheRecordIsKeptInTheTurnAndLookedAtAgainAfterAWait) {
  std::optional<bool> kept_in_turn;
  fake_.turns.on_give_back = [&] { kept_in_turn = Record().has_value(); };
  EXPECT_EQ(Start().kind, Kind::kDone);
  EXPECT_EQ(kept_in_turn, true);
  fake_.turns.on_give_back = nullptr;

  const std::string theirs = *Record();
  files().files.erase(FakeSystem::kKeptIndexesPath);
  fake_.turns.busy = true;
  fake_.turns.meanwhile = [&] { files().files[FakeSystem::kKeptIndexesPath] = theirs; };
  EXPECT_EQ(Start().kind, Kind::kDone);
  EXPECT_EQ(tools().ran, Ran{});
  EXPECT_EQ(fake_.turns.events, (std::vector<std::string>{"take " + *files().FileIdentity(kVideo),
                                                          "waits", "give back"}));
  EXPECT_TRUE(Logged("Index noch frisch, nicht neu indexiert: C:\\v\\clip.mpg.d2v"));
  EXPECT_EQ(tools().started.size(), 1u);
}

}  // namespace
