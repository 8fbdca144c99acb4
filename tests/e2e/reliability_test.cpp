// End to end: the real program in hostile surroundings. Links in the place
// of the files it writes, a full disk, runs at once, a renamed binary, a
// folder it cannot write to, pipes and devices in the place of its settings
// files, and a careless parent. Whatever happens, it damages no file the
// user owns, never hangs, and ends with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;
using Bytes = std::map<std::string, std::string>;

constexpr char kUsersScript[] = "the user's own script\r\n";

// Every ordinary file in the program and video folders, with its bytes;
// not the records that stand-in tools may keep beside themselves.
Bytes FilesOf(const Harness& h) {
  Bytes files;
  for (const std::string& dir : {h.ProgramDir(), h.VideoDir()}) {
    for (const std::string& name : h.Names(dir)) {
      if (Harness::IsRunRecord(dir + name)) continue;
      if (const std::optional<std::string> bytes = h.ReadFile(dir + name))
        files[dir + name] = *bytes;
    }
  }
  return files;
}

// Every file of before still holds its bytes, except those the program is
// meant to rewrite.
::testing::AssertionResult Unchanged(const Harness& h, const Bytes& before,
                                     const Words& rewritten = {}) {
  for (const auto& [path, bytes] : before) {
    if (std::find(rewritten.begin(), rewritten.end(), path) != rewritten.end()) continue;
    if (h.ReadFile(path) != bytes) return ::testing::AssertionFailure() << path << " changed";
  }
  return ::testing::AssertionSuccess();
}

// A whole, ordinary run with the usual tools and the built-in template.
void ExpectTheUsualJob(const Harness& h, const UsualTools& tools, const std::string& video,
                       const ProgramRun& run, const std::string& why) {
  EXPECT_TRUE(EndedWithBeeps(run, 0)) << why;
  EXPECT_EQ(run.boxes, std::vector<Box>{}) << why;
  EXPECT_EQ(h.KindOf(video + ".avs"), "file") << why;
  EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << why;
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << why;
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << why;
}

TEST(EndToEndReliability, AScriptNameThatIsALinkIsReplacedAndTheLinkedFileKept) {
  for (const bool symbolic : {false, true}) {
    const char* why = symbolic ? "symbolic link" : "hard link";
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string users = h.VideoDir() + "mine.avs";
    h.WriteFile(users, kUsersScript);
    const bool made =
        symbolic ? h.MakeSymlink(video + ".avs", users) : h.MakeHardLink(video + ".avs", users);
    if (!made) {
      // Wine makes no symbolic links for a Windows program.
      std::cout << "skipped, none can be made here: " << why << "\n";
      continue;
    }
    const Bytes before = FilesOf(h);
    const ProgramRun run = h.Run({video});
    ExpectTheUsualJob(h, tools, video, run, why);
    EXPECT_EQ(h.ReadFile(users), kUsersScript) << why;
    EXPECT_TRUE(Unchanged(h, before, {video + ".avs"})) << why;
    EXPECT_EQ(h.Names(h.VideoDir()), (Words{"clip.mkv", "clip.mkv.avs", "mine.avs"})) << why;
  }
}

TEST(EndToEndReliability, ASampleNameThatIsALinkIsReplacedAndTheLinkedFileKept) {
  Harness h;
  const UsualTools tools(h);
  const std::string users = h.ProgramDir() + "notes.txt";
  h.WriteFile(users, "the user's notes\r\n");
  if (!h.MakeSymlink(h.SamplePath(), users))
    GTEST_SKIP() << "no symbolic link can be made here (Wine makes none for a Windows program)";
  const Bytes before = FilesOf(h);
  const std::string video = h.AddVideo("clip.mkv");
  const ProgramRun run = h.Run({video});
  ExpectTheUsualJob(h, tools, video, run, "sample");
  EXPECT_EQ(h.KindOf(h.SamplePath()), "file");
  EXPECT_EQ(h.ReadFile(h.SamplePath()), SampleFile(kAvcSourceLine));
  EXPECT_TRUE(Unchanged(h, before, {h.SamplePath()}));
}

TEST(EndToEndReliability, AWriteCutShortByAFullDiskLeavesNoCutFile) {
  if (!Harness::StartConditionsAvailable())
    GTEST_SKIP() << "a file size limit on the program cannot be set here";
  // A file size limit stands in for a full disk: every write beyond it
  // fails. It is below the script's size in the first case and below the
  // parameter file's in the second; the stand-ins' records are exempt.
  constexpr long kLimit = 32;
  struct Case {
    const char* why;
    std::string template_file;       // the script's template
    std::optional<std::string> ini;  // the parameter file before, if any
  } cases[] = {
      {"the script: the old one stays", "AVISource(\"%1\")\r\nmakeAVIS\r\n",
       "DGAVCIndex_Param=-i %1\r\n"},
      {"the new parameter file: none is left", "A\r\nmakeAVIS\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string ini = h.SettingsBase() + ".ini";
    h.WriteFile(h.SettingsBase() + ".txt", c.template_file);
    if (c.ini) h.WriteFile(ini, *c.ini);
    h.WriteFile(video + ".avs", "old script\r\n");
    const Bytes before = FilesOf(h);
    const Words program_files = h.Names(h.ProgramDir());
    const ProgramRun run = h.Run({video}, false, StartConditions{kLimit});

    if (c.ini) {
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.why;
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.why;
      EXPECT_TRUE(Unchanged(h, before)) << c.why;
    } else {
      // The parameter file could not be made: the defaults in memory serve.
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
      EXPECT_EQ(h.ReadFile(video + ".avs"), "A\r\n") << c.why;
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}))
          << c.why;
      EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 1u) << c.why;
      EXPECT_TRUE(Unchanged(h, before, {video + ".avs"})) << c.why;
    }
    EXPECT_EQ(h.Names(h.ProgramDir()), program_files) << c.why << ": nothing left behind";
    EXPECT_EQ(h.Names(h.VideoDir()), Words({"clip.mkv", "clip.mkv.avs"}))
        << c.why << ": nothing left behind";

    // Without the limit, the next run writes what was missing, whole.
    ASSERT_TRUE(EndedWithBeeps(h.Run({video}), 0)) << c.why;
    EXPECT_EQ(h.ReadFile(ini), c.ini ? *c.ini : kDefaultParameterFile) << c.why;
  }
}

TEST(EndToEndReliability, RunsAtOnceOnOneVideoEachHandTheWrapperAWholeScript) {
  if (!Harness::StartConditionsAvailable() || !Harness::ToolNotesAvailable())
    GTEST_SKIP() << "runs at once are not offered here; on Windows the script was always "
                    "written without sharing, so no reader could see it cut";
  constexpr int kRuns = 5;
  constexpr int kRounds = 4;
  Harness h;
  const UsualTools tools(h);
  // A long template, so that each write of the script takes a while.
  std::string template_file;
  for (int line = 0; line < 20000; ++line)
    template_file += "# line " + std::to_string(line) + " of the script for %1\r\n";
  h.WriteFile(h.SettingsBase() + ".txt", template_file + "makeAVIS\r\n");
  const std::string video = h.AddVideo("clip.mkv");
  const std::string script = Filled(template_file, video);
  for (int round = 0; round < kRounds; ++round) {
    const std::vector<ProgramRun> runs = h.RunTogether({video}, kRuns);
    for (const ProgramRun& run : runs) EXPECT_TRUE(EndedWithBeeps(run, 0)) << "round " << round;
    EXPECT_EQ(h.RunsOf(tools.indexer).size(), std::size_t{kRuns}) << "round " << round;
    const Words seen = h.NotesOf(tools.wrapper, "input");
    EXPECT_EQ(seen.size(), std::size_t{kRuns}) << "round " << round;
    for (const std::string& input : seen)
      EXPECT_TRUE(input == script) << "round " << round << ": the wrapper saw " << input.size()
                                   << " of " << script.size() << " bytes";
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), kDefaultParameterFile);
    EXPECT_EQ(h.Names(h.VideoDir()), Words({"clip.mkv", "clip.mkv.avs"})) << "round " << round;
  }
}

TEST(EndToEndReliability, ARenamedBinaryWritesItsSampleBesideAndNotOverItsNeighbour) {
  Harness h("program", "vidbinder.bin");
  if (h.SamplePath() == h.SettingsBase())
    GTEST_SKIP() << "here the sample is the settings base itself, as Windows programs end in .exe";
  const UsualTools tools(h);
  const std::string launcher = h.ProgramDir() + "vidbinder";
  h.WriteFile(launcher, "#!/bin/sh\nexec \"$0.bin\" \"$@\"\n");
  const Bytes before = FilesOf(h);
  const std::string video = h.AddVideo("clip.mkv");
  const ProgramRun run = h.Run({video});
  ExpectTheUsualJob(h, tools, video, run, "vidbinder.bin");
  EXPECT_EQ(h.SamplePath(), h.ProgramDir() + "vidbinder.sample");
  EXPECT_EQ(h.ReadFile(h.ProgramDir() + "vidbinder.sample"), SampleFile(kAvcSourceLine));
  EXPECT_EQ(h.ReadFile(h.ProgramDir() + "vidbinder.ini"), kDefaultParameterFile);
  EXPECT_TRUE(Unchanged(h, before));
}

TEST(EndToEndReliability, AProgramFolderTheUserCannotWriteServesOnceItHoldsTheSample) {
  for (const bool sample_present : {true, false}) {
    const char* why = sample_present ? "the right sample present" : "no sample";
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile);
    if (sample_present) h.WriteFile(h.SamplePath(), SampleFile(kAvcSourceLine));
    if (!h.MakeFolderReadOnly(h.ProgramDir()))
      GTEST_SKIP() << "no folder can be made unwritable here (under Wine, access control "
                      "lists are not enforced)";
    const Bytes before = FilesOf(h);
    const ProgramRun run = h.Run({video});
    if (sample_present) {
      ExpectTheUsualJob(h, tools, video, run, why);
    } else {
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << why;
      EXPECT_EQ(h.Names(h.VideoDir()), Words{"clip.mkv"}) << why;
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << why;
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << why;
    }
    EXPECT_TRUE(Unchanged(h, before)) << why;
  }
}

TEST(EndToEndReliability, PipesAndDevicesAsSettingsFilesAreNeitherReadNorWrittenInto) {
  Harness probe;
  if (!probe.MakeFifo(probe.VideoDir() + "fifo"))
    GTEST_SKIP() << "Windows has no FIFOs or device files among ordinary files";
  struct Case {
    const char* which;  // ".ini", ".txt" or "sample"
    bool fifo;          // else a link to /dev/zero
  } cases[] = {
      {".ini", true},  {".ini", false},  {".txt", true},
      {".txt", false}, {"sample", true}, {"sample", false},
  };
  for (const Case& c : cases) {
    const std::string why = std::string(c.which) + (c.fifo ? " as a FIFO" : " as /dev/zero");
    Harness h;
    const UsualTools tools(h);
    const std::string path =
        c.which == std::string("sample") ? h.SamplePath() : h.SettingsBase() + c.which;
    ASSERT_TRUE(c.fifo ? h.MakeFifo(path) : h.MakeSymlink(path, "/dev/zero")) << why;
    const std::string kind = h.KindOf(path);
    const Bytes before = FilesOf(h);
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video});
    // Defaults in memory and the built-in template serve.
    ExpectTheUsualJob(h, tools, video, run, why);
    if (path == h.SamplePath()) {
      // The sample's name is the program's to write: replaced, not written into.
      EXPECT_EQ(h.KindOf(path), "file") << why;
      EXPECT_EQ(h.ReadFile(path), SampleFile(kAvcSourceLine)) << why;
    } else {
      EXPECT_EQ(h.KindOf(path), kind) << why;
    }
    EXPECT_TRUE(Unchanged(h, before)) << why;
  }
}

TEST(EndToEndReliability, ACarelessParentsSignalsAndClosedDescriptorsDoNoHarm) {
  if (!Harness::StartConditionsAvailable() || !Harness::ToolNotesAvailable())
    GTEST_SKIP() << "Windows has no signals or standard descriptors to inherit";
  struct Case {
    const char* why;
    StartConditions conditions;
  } cases[] = {
      {"SIGCHLD ignored", {-1, true, false}},
      {"descriptors 0 to 2 closed", {-1, false, true}},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video}, false, c.conditions);
    ExpectTheUsualJob(h, tools, video, run, c.why);
    // Every tool finds its standard descriptors open, so no file it opens
    // takes their place.
    EXPECT_EQ(h.NotesOf(tools.indexer, "descriptors"), Words{"012"}) << c.why;
    EXPECT_EQ(h.NotesOf(tools.wrapper, "descriptors"), Words{"012"}) << c.why;
  }
}

}  // namespace
}  // namespace e2e
