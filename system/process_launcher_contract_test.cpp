// One table of cases for every launcher the program may be handed: the
// running system's (RealProcessLauncher, on POSIX or under Wine) and the
// fake that the unit tests use. Where a program is looked for is part of
// the contract: the file that is found is the file that runs, and a bare
// name is never taken from the current directory.
#include <gtest/gtest.h>

#include <functional>

#include "tests/fakes.h"
#include "tests/support/program_world.h"
#include "text/command_line.h"

namespace {

using Words = std::vector<std::string>;
using ToolRun = ProgramWorld::Run;
using StartResult = ProcessLauncher::StartResult;

class FakeProgramWorld : public ProgramWorld {
 public:
  ProcessLauncher& launcher() override { return launcher_; }
  std::string Folder(const std::string& name) override {
    std::string folder = "F:\\" + name + "\\";
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder;
  }
  std::string AddProgram(const std::string& folder, const std::string& file_name,
                         int exit_code) override {
    files_.files[folder + file_name] = "program";
    launcher_.endings[folder + file_name] = ProgramEnd::Exited(exit_code);
    return folder + file_name;
  }
  std::string AddCommandScript(const std::string& folder, const std::string& file_name) override {
    files_.files[folder + file_name] = "@echo off";
    return folder + file_name;
  }
  std::vector<ToolRun> RunsOf(const std::string& path, std::size_t) override {
    std::vector<ToolRun> runs;
    for (const RecordingLauncher::Ran& ran : launcher_.ran)
      if (ran.program == path) runs.push_back({SplitCommandLineWords<char>(ran.parameters), ""});
    for (const RecordingLauncher::Started& started : launcher_.started)
      if (started.program == path)
        runs.push_back({SplitCommandLineWords<char>(started.parameters), started.directory});
    return runs;
  }
  void SetSearchPath(const std::string& folder) override { launcher_.search_path = {folder}; }
  void MoveToDirectory(const std::string&) override {}

 private:
  MemoryFileSystem files_;
  RecordingLauncher launcher_{files_};
};

struct World {
  const char* name;
  std::function<std::unique_ptr<ProgramWorld>()> make;
};
void PrintTo(const World& world, std::ostream* out) { *out << world.name; }

class ProcessLauncherContract : public ::testing::TestWithParam<World> {
 protected:
  ProcessLauncherContract() : world_(GetParam().make()), launcher_(world_->launcher()) {}

  std::unique_ptr<ProgramWorld> world_;
  ProcessLauncher& launcher_;
};

// Watching changes nothing of the run itself, whichever streams are heard.
TEST_P(ProcessLauncherContract, RunAndWatchRunsAsRunAndWaitDoes) {
  const std::string folder = world_->Folder("watched tools");
  for (const bool output : {false, true}) {
    const std::string program =
        world_->AddProgram(folder, std::string("tool") + (output ? "o" : "e") + ".exe", 5);
    const ProgramEnd end = launcher_.RunAndWatch(program, {"-i \"a  b.mkv\"", ""}, output,
                                                 [](OutputStream, std::string_view) {});
    EXPECT_EQ(end.kind, ProgramEnd::Kind::kExited) << output;
    EXPECT_EQ(end.code, 5) << output;
    const std::vector<ToolRun> runs = world_->RunsOf(program, 1);
    ASSERT_EQ(runs.size(), 1u) << output;
    EXPECT_EQ(runs[0].words, Words({"-i", "a  b.mkv"})) << output;
  }
}

TEST_P(ProcessLauncherContract, RunAndWaitGivesTheExitCodeAndTheParametersAsWords) {
  const std::string folder = world_->Folder("my tools");
  for (const int exit_code : {0, 3}) {
    const std::string program =
        world_->AddProgram(folder, "tool" + std::to_string(exit_code) + ".exe", exit_code);
    const ProgramEnd end = launcher_.RunAndWait(program, {"-i \"a  b.mkv\" -o x", ""});
    EXPECT_EQ(end.kind, ProgramEnd::Kind::kExited);
    EXPECT_EQ(end.code, exit_code);
    const std::vector<ToolRun> runs = world_->RunsOf(program, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].words, Words({"-i", "a  b.mkv", "-o", "x"}));
  }
}

TEST_P(ProcessLauncherContract, RunAndWaitOfAMissingProgramIsNotStarted) {
  const std::string folder = world_->Folder("tools");
  EXPECT_EQ(launcher_.RunAndWait(folder + "DGIndex.exe", {"x", ""}).kind,
            ProgramEnd::Kind::kNotStarted);
}

TEST_P(ProcessLauncherContract, ABareNameIsLookedForBesideTheProgramThenOnTheSearchPath) {
  const std::string program = world_->Folder("program");
  const std::string path = world_->Folder("path");
  world_->SetSearchPath(path);
  const std::string beside = world_->AddProgram(program, "makeAVIS.exe");
  const std::string shadowed = world_->AddProgram(path, "makeAVIS.exe");
  const std::string on_path = world_->AddProgram(path, "avs2avi.exe");
  SystemError error;
  EXPECT_EQ(launcher_.Start("makeAVIS.exe", {"-i \"a b.avs\"", ""}, program, &error),
            StartResult::kStarted);
  EXPECT_EQ(launcher_.Start("avs2avi.exe", {"-v x", ""}, program, &error), StartResult::kStarted);
  const std::vector<ToolRun> runs = world_->RunsOf(beside, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].words, Words({"-i", "a b.avs"}));
  EXPECT_EQ(runs[0].directory, program);
  const std::vector<ToolRun> other = world_->RunsOf(on_path, 1);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].directory, program) << "it runs in the program's folder all the same";
  EXPECT_EQ(world_->RunsOf(shadowed, 0).size(), 0u);
}

// A program of the wrapper's name in the current directory (the video's
// folder, say) must never run in its place.
TEST_P(ProcessLauncherContract, ABareNameIsNeverTakenFromTheCurrentDirectory) {
  const std::string program = world_->Folder("program");
  const std::string videos = world_->Folder("videos");
  world_->SetSearchPath(world_->Folder("empty"));
  const std::string planted = world_->AddProgram(videos, "makeAVIS.exe");
  world_->MoveToDirectory(videos);
  SystemError error;
  EXPECT_EQ(launcher_.Start("makeAVIS.exe", {"-i x", ""}, program, &error), StartResult::kNotFound);
  EXPECT_FALSE(error.code == 0 && error.reason.empty()) << "a failure says why";
  EXPECT_EQ(world_->RunsOf(planted, 0).size(), 0u);
}

TEST_P(ProcessLauncherContract, APathIsTakenAsItStandsOrInsideTheProgramsFolder) {
  const std::string program = world_->Folder("program");
  const std::string sub = world_->Folder("program/sub");
  const std::string elsewhere = world_->Folder("elsewhere");
  const std::string relative = world_->AddProgram(sub, "wrap.exe");
  const std::string full = world_->AddProgram(elsewhere, "wrap.exe");
  EXPECT_EQ(launcher_.Start(relative.substr(program.size()), {"", ""}, program),
            StartResult::kStarted);
  EXPECT_EQ(launcher_.Start(full, {"", ""}, program), StartResult::kStarted);
  EXPECT_EQ(launcher_.Start("missing.exe", {"", ""}, program), StartResult::kNotFound);
  EXPECT_EQ(launcher_.Start("", {"", ""}, program), StartResult::kNotFound);
  EXPECT_EQ(world_->RunsOf(relative, 1).size(), 1u);
  EXPECT_EQ(world_->RunsOf(full, 1).size(), 1u);
}

// A command interpreter expands %NAME% and !NAME! in its whole line, even
// inside quotes, so neither can reach it as it is: not in the parameters,
// not in the script's own path. A program is started directly and gets
// them as they are.
TEST_P(ProcessLauncherContract, ACommandScriptIsRefusedAPercentOrExclamationMark) {
  const std::string program = world_->Folder("program");
  const std::string odd = world_->Folder("t%X%");
  const std::string script = world_->AddCommandScript(program, "wrap.cmd");
  if (script.empty()) GTEST_SKIP() << "no command scripts on this system";
  world_->AddCommandScript(odd, "wrap.cmd");
  const std::string wrapper = world_->AddProgram(program, "wrap.exe");
  const struct {
    std::string name;
    std::string parameters;
    StartResult result;
  } cases[] = {
      {"wrap.cmd", "-i \"C:\\v\\a%WINDIR%b.mkv.avs\"", StartResult::kRefused},
      {"wrap.cmd", "-i \"C:\\v\\a!WINDIR!b.mkv.avs\"", StartResult::kRefused},
      {odd + "wrap.cmd", "-i \"C:\\v\\ab.mkv.avs\"", StartResult::kRefused},
      {"wrap.exe", "-i \"C:\\v\\a%WINDIR%!b!.mkv.avs\"", StartResult::kStarted},
  };
  for (const auto& c : cases) {
    SystemError error;
    EXPECT_EQ(launcher_.Start(c.name, {c.parameters, ""}, program, &error), c.result)
        << c.name << " " << c.parameters;
    if (c.result == StartResult::kRefused) {
      EXPECT_FALSE(error.code == 0 && error.reason.empty()) << c.name;
    }
  }
  EXPECT_EQ(world_->RunsOf(wrapper, 1).size(), 1u);
}

// A command script run and waited for (an indexer) reads its line through
// the command interpreter, which expands "%" and "!" and runs what
// "&" or "|" join: each word goes in quotes, and a "%" or "!" in the
// script's path or a word is refused before anything runs.
TEST_P(ProcessLauncherContract, ACommandScriptRunsWithItsWordsInQuotesOrNotAtAll) {
  const std::string program = world_->Folder("program");
  const std::string script = world_->AddCommandScript(program, "idx.cmd");
  if (script.empty()) GTEST_SKIP() << "no command scripts on this system";
  const std::string odd = world_->AddCommandScript(world_->Folder("t%X%"), "idx.cmd");
  const struct {
    std::string script, pattern, value;
    bool runs;
  } cases[] = {
      {script, "-IF=[%1] -exit", "C:\\v\\a&exit 3&b.mkv", true},
      {script, "-i %1", "C:\\v\\a b|exit 3", true},
      {script, "-i \"%1\"", "C:\\v\\a%WINDIR%b.mkv", false},
      {script, "-i %1", "C:\\v\\a!WINDIR!b.mkv", false},
      {odd, "-i %1", "C:\\v\\ab.mkv", false},
  };
  for (const auto& c : cases) {
    for (const bool watched : {false, true}) {
      const ToolParameters parameters{c.pattern, c.value};
      const ProgramEnd end = watched ? launcher_.RunAndWatch(c.script, parameters, false,
                                                             [](OutputStream, std::string_view) {})
                                     : launcher_.RunAndWait(c.script, parameters);
      EXPECT_EQ(end.kind, c.runs ? ProgramEnd::Kind::kExited : ProgramEnd::Kind::kNotStarted)
          << c.value << (watched ? ", watched" : "");
      if (c.runs) {
        EXPECT_EQ(end.code, 0) << c.value << ": nothing after the \"&\" or \"|\" ran";
      } else {
        EXPECT_FALSE(end.error.code == 0 && end.error.reason.empty()) << "a refusal says why";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLauncher, ProcessLauncherContract,
    ::testing::Values(World{"Real", [] { return MakeRealProgramWorld(); }},
                      World{"Fake", [] { return std::make_unique<FakeProgramWorld>(); }}),
    [](const ::testing::TestParamInfo<World>& world) { return std::string(world.param.name); });

}  // namespace
