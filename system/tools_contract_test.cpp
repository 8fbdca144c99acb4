// One table of cases for every Tools the program may be handed: the
// running system's (on POSIX or under Wine) and the fake that the unit
// tests use. Where a tool is looked for is part of the contract: the file
// that is found is the file that runs, and a bare name is never taken
// from the current folder.
#include <gtest/gtest.h>

#include <functional>

#include "tests/fakes.h"
#include "tests/support/program_world.h"
#include "text/command_line.h"

namespace {

using Words = std::vector<std::string>;
using ToolRun = ProgramWorld::Run;
using platform::Stream;
using platform::ToolEnd;

class FakeProgramWorld : public ProgramWorld {
 public:
  Tools& tools() override { return tools_; }
  std::string Folder(const std::string& name) override {
    std::string folder = "F:\\" + name + "\\";
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder;
  }
  std::string AddProgram(const std::string& folder, const std::string& file_name, int exit_code,
                         const Said& said) override {
    const std::string path = folder + file_name;
    files_.files[path] = "program";
    tools_.endings[path] = ExitedWith(exit_code);
    if (!said.output.empty()) tools_.writes[path].push_back({Stream::kOutput, said.output});
    if (!said.errors.empty()) tools_.writes[path].push_back({Stream::kErrors, said.errors});
    return path;
  }
  std::string AddCommandScript(const std::string& folder, const std::string& file_name) override {
    files_.files[folder + file_name] = "@exit /b 0";
    return folder + file_name;
  }
  std::vector<ToolRun> RunsOf(const std::string& path, std::size_t) override {
    std::vector<ToolRun> runs;
    for (const FakeTools::Ran& ran : tools_.ran)
      if (ran.program == path) runs.push_back({SplitCommandLineWords<char>(ran.parameters), ""});
    for (const FakeTools::Started& started : tools_.started)
      if (started.program == path)
        runs.push_back({SplitCommandLineWords<char>(started.parameters), started.directory});
    return runs;
  }
  void SetSearchPath(const std::string& folder) override { tools_.search_path = {folder}; }
  void MoveToDirectory(const std::string&) override {}
  bool HearsStreams() const override { return true; }

 private:
  MemoryFileSystem files_;
  FakeTools tools_{files_};
};

struct World {
  const char* name;
  std::function<std::unique_ptr<ProgramWorld>()> make;
};
void PrintTo(const World& world, std::ostream* out) { *out << world.name; }

// The words as each system's tool is given them.
platform::ToolCommand CommandOf(const Words& words) { return {words, QuotedArguments(words)}; }

// Records what a run hears.
class Recorder : public platform::Hearing {
 public:
  void Heard(Stream stream, std::string_view piece) override {
    (stream == Stream::kOutput ? output : errors) += piece;
  }
  void Meanwhile() override { ++meanwhile; }
  std::string output, errors;
  int meanwhile = 0;
};

class ToolsContract : public ::testing::TestWithParam<World> {
 protected:
  ToolsContract() : world_(GetParam().make()), tools_(world_->tools()) {}

  std::unique_ptr<ProgramWorld> world_;
  Tools& tools_;
};

TEST_P(ToolsContract, RunAndWaitGivesTheExitCodeAndTheWords) {
  const std::string folder = world_->Folder("my tools");
  for (const int exit_code : {0, 3}) {
    const std::string program =
        world_->AddProgram(folder, "tool" + std::to_string(exit_code) + ".exe", exit_code);
    Recorder recorder;
    const platform::Result<ToolEnd> end =
        tools_.RunAndWait(program, CommandOf({"-i", "a  b.mkv", "-o", "x"}), recorder);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->how, ToolEnd::How::kExited);
    EXPECT_EQ(end->code, exit_code);
    const std::vector<ToolRun> runs = world_->RunsOf(program, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].words, Words({"-i", "a  b.mkv", "-o", "x"}));
  }
}

TEST_P(ToolsContract, RunAndWaitOfAMissingToolFailsWithTheReason) {
  const std::string folder = world_->Folder("tools");
  Recorder recorder;
  const platform::Result<ToolEnd> end =
      tools_.RunAndWait(folder + "DGIndex.exe", CommandOf({"x"}), recorder);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.failure().path, folder + "DGIndex.exe");
  EXPECT_FALSE(end.failure().reason.code == 0 && end.failure().reason.reason.empty());
}

// Both streams are heard byte for byte where the world can catch them; a
// Windows tool keeps its own console, and runs all the same.
TEST_P(ToolsContract, WhatTheToolSaysIsHeardOnEitherStream) {
  const std::string program =
      world_->AddProgram(world_->Folder("talkers"), "ffmsindex.exe", 1,
                         {"Indexing, please wait... 0% \rFailed: Can't open 'a b'\n",
                          "Creating lwi index file 50%\r"});
  Recorder recorder;
  const platform::Result<ToolEnd> end = tools_.RunAndWait(program, CommandOf({}), recorder);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 1);
  EXPECT_EQ(world_->RunsOf(program, 1).size(), 1u);
  const bool hears = world_->HearsStreams();
  EXPECT_EQ(recorder.output,
            hears ? "Indexing, please wait... 0% \rFailed: Can't open 'a b'\n" : "");
  EXPECT_EQ(recorder.errors, hears ? "Creating lwi index file 50%\r" : "");
  if (hears) {
    EXPECT_GE(recorder.meanwhile, 1) << "a run that lasts gives time meanwhile";
  }
}

TEST_P(ToolsContract, ABareNameIsLookedForBesideTheProgramThenOnTheSearchPath) {
  const std::string program = world_->Folder("program");
  const std::string path = world_->Folder("path");
  world_->SetSearchPath(path);
  const std::string beside = world_->AddProgram(program, "makeAVIS.exe");
  const std::string shadowed = world_->AddProgram(path, "makeAVIS.exe");
  const std::string on_path = world_->AddProgram(path, "avs2avi.exe");
  EXPECT_EQ(tools_.Find("makeAVIS.exe", program), beside);
  EXPECT_EQ(tools_.Find("avs2avi.exe", program), on_path);
  EXPECT_TRUE(tools_.Start(beside, CommandOf({"-i", "a b.avs"}), program));
  const std::vector<ToolRun> runs = world_->RunsOf(beside, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].words, Words({"-i", "a b.avs"}));
  EXPECT_EQ(runs[0].directory, program) << "it runs in the folder given";
  EXPECT_EQ(world_->RunsOf(shadowed, 0).size(), 0u);
}

// A tool of the wrapper's name in the current folder (the video's folder,
// say) must never run in its place.
TEST_P(ToolsContract, ABareNameIsNeverTakenFromTheCurrentFolder) {
  const std::string program = world_->Folder("program");
  const std::string videos = world_->Folder("videos");
  world_->SetSearchPath(world_->Folder("empty"));
  world_->AddProgram(videos, "makeAVIS.exe");
  world_->MoveToDirectory(videos);
  EXPECT_EQ(tools_.Find("makeAVIS.exe", program), std::nullopt);
}

// An indexer a template names may come from the search path's full folders
// (on POSIX): the folder named there, and never the current one.
TEST_P(ToolsContract, TheFullSearchFoldersAreThoseOfTheSearchPathAndNeverTheCurrentOne) {
  const std::string path = world_->Folder("path");
  const std::string videos = world_->Folder("videos");
  world_->SetSearchPath(path);
  const std::string on_path = world_->AddProgram(path, "ffmsindex.exe");
  world_->AddProgram(videos, "DGIndexNV.exe");
  world_->MoveToDirectory(videos);
  const std::vector<std::string> folders = tools_.FullSearchFolders();
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.front(), path);
  EXPECT_EQ(tools_.FindInFullSearchFolders("ffmsindex.exe"), on_path);
  EXPECT_EQ(tools_.FindInFullSearchFolders("DGIndexNV.exe"), std::nullopt);
  EXPECT_EQ(tools_.FindInFullSearchFolders("missing.exe"), std::nullopt);
}

TEST_P(ToolsContract, APathIsTakenAsItStandsOrInsideTheProgramsFolder) {
  const std::string program = world_->Folder("program");
  const std::string sub = world_->Folder("program/sub");
  const std::string elsewhere = world_->Folder("elsewhere");
  const std::string relative = world_->AddProgram(sub, "wrap.exe");
  const std::string full = world_->AddProgram(elsewhere, "wrap.exe");
  EXPECT_EQ(tools_.Find(relative.substr(program.size()), program), relative);
  EXPECT_EQ(tools_.Find(full, program), full);
  EXPECT_EQ(tools_.Find("missing.exe", program), std::nullopt);
  EXPECT_EQ(tools_.Find("", program), std::nullopt);
}

// Which files the system hands to a command interpreter, where it has one.
TEST_P(ToolsContract, ACommandScriptGoesToTheCommandInterpreterAProgramDoesNot) {
  const std::string folder = world_->Folder("program");
  const std::string script = world_->AddCommandScript(folder, "wrap.cmd");
  const std::string program = world_->AddProgram(folder, "wrap.exe");
  if (script.empty()) {
    EXPECT_EQ(tools_.StarterOf(program, Tools::Verb::kRun), Starter::kDirect);
    EXPECT_EQ(tools_.StarterOf(program, Tools::Verb::kStart), Starter::kDirect);
    GTEST_SKIP() << "no command scripts on this system";
  }
  EXPECT_EQ(tools_.StarterOf(script, Tools::Verb::kRun), Starter::kCommandInterpreter);
  EXPECT_EQ(tools_.StarterOf(script, Tools::Verb::kStart), Starter::kExpandingShell);
  EXPECT_EQ(tools_.StarterOf(program, Tools::Verb::kRun), Starter::kDirect);
  EXPECT_EQ(tools_.StarterOf(program, Tools::Verb::kStart), Starter::kDirect);
}

// A command script is run on its line as it is given, quoted words and
// all: nothing after a "&" inside quotes runs.
TEST_P(ToolsContract, ACommandScriptRunsOnItsQuotedLine) {
  const std::string script = world_->AddCommandScript(world_->Folder("program"), "idx.cmd");
  if (script.empty()) GTEST_SKIP() << "no command scripts on this system";
  Recorder recorder;
  platform::ToolCommand command;
  command.parameter_text = "\"-IF=[C:\\v\\a&exit 3&b.mkv]\" \"-exit\"";
  const platform::Result<ToolEnd> end = tools_.RunAndWait(script, command, recorder);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0) << "nothing after the \"&\" ran";
}

INSTANTIATE_TEST_SUITE_P(
    EveryTools, ToolsContract,
    ::testing::Values(World{"Real", [] { return MakeRealProgramWorld(); }},
                      World{"Fake", [] { return std::make_unique<FakeProgramWorld>(); }}),
    [](const ::testing::TestParamInfo<World>& world) { return std::string(world.param.name); });

}  // namespace
