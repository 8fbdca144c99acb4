// End to end on Windows: the ready templates of the release, copied beside
// the program with their parameter file, give each video type its script
// and its indexer with that indexer's parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/win32/test_support.h"

#ifndef VIDBINDER_E2E_READY_TEMPLATES
#error "VIDBINDER_E2E_READY_TEMPLATES must name the ready templates as packaged"
#endif

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

// Every indexer and the AVI wrapper beside the program, one start for the
// types of each indexer, each video's name with a blank. Each indexer gets
// the command line its documentation asks for, byte for byte, as it parses
// it itself (DGIndex takes a [...] group as one word). DGAVCIndex.exe, found
// first, must not run for a type whose template names another indexer or
// none.
TEST(EndToEndWindowsReadyTemplates, EachTypeGetsItsScriptAndItsIndexer) {
  const struct Group {
    std::string indexer;     // "" for none
    std::string parameters;  // after the indexer's path, "%1" for the video
    std::string script;      // its one line, "%1" for the video
    Words types;
  } groups[] = {
      {"DGIndex.exe",
       "-OM=2 -IF=[%1] -OF=[%1] -exit",
       "MPEG2Source(\"%1.d2v\")",
       {"mpg", "mpeg", "m2v", "vob"}},
      {"DGAVCIndex.exe", "-i \"%1\" -o \"%1.dga\" -a -e", "AVCSource(\"%1.dga\")", {"264", "h264"}},
      {"ffmsindex.exe",
       "-f \"%1\" \"%1.ffindex\"",
       "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")",
       {"mkv", "mp4"}},
      {"DGIndexNV.exe", "-i \"%1\" -o \"%1.dgi\" -e", "DGSource(\"%1.dgi\")", {"ts", "m2ts"}},
      {"", "", "AVISource(\"%1\")", {"avi"}},
  };
  const Words indexers{"DGIndex.exe", "DGAVCIndex.exe", "ffmsindex.exe", "DGIndexNV.exe"};

  Harness h;
  const std::string ready = win32_test::HostPath(VIDBINDER_E2E_READY_TEMPLATES) + "\\";
  Words ready_names{"Vidbinder.ini"};
  for (const Group& group : groups)
    for (const std::string& type : group.types) ready_names.push_back("Vidbinder." + type + ".txt");
  std::sort(ready_names.begin(), ready_names.end());
  ASSERT_EQ(h.Names(ready), ready_names) << "a ready template without its row here";
  for (const std::string& name : ready_names)
    h.WriteFile(h.ProgramDir() + name, h.ReadFile(ready + name).value());
  // Each writes its index where the real tool does with these parameters.
  const std::map<std::string, IndexWrite> indexes{
      {"DGIndex.exe", {"-OF=[", ".d2v", "DGIndexProjectFile16\r\n"}},
      {"DGAVCIndex.exe", {"-o", "", "DGAVCIndexFile\r\n"}},
      {"ffmsindex.exe", {"", "", "FFMS2 index"}},
      {"DGIndexNV.exe", {"-o", "", "DGIndexNV\r\n"}},
  };
  for (const std::string& indexer : indexers)
    h.AddIndexingTool(h.ProgramDir() + indexer, {}, indexes.at(indexer));
  h.AddTool(h.ProgramDir() + "makeAVIS.exe");

  for (const Group& group : groups) {
    SCOPED_TRACE(group.types.front());
    Words videos;
    for (const std::string& type : group.types) videos.push_back(h.AddVideo("my clip." + type));

    const ProgramRun run = h.Run(videos);
    EXPECT_TRUE(EndedWithBeeps(run, 0));
    EXPECT_EQ(run.boxes, std::vector<Box>{});
    EXPECT_EQ(ProgramLines(run), Words{});
    Words command_lines;
    Runs wrapper_runs;
    for (const std::string& video : videos) {
      EXPECT_EQ(h.ReadFile(video + ".avs"), Filled(group.script, video) + "\r\n");
      if (!group.indexer.empty()) {
        command_lines.push_back("\"" + h.ProgramDir() + group.indexer + "\" " +
                                Filled(group.parameters, video));
      }
      wrapper_runs.push_back({WrapperArguments(video), h.ProgramDir()});
    }
    for (const std::string& indexer : indexers) {
      Words actual;
      for (const win32_test::StandInRun& tool_run :
           win32_test::StandInRuns(h.ProgramDir() + indexer))
        actual.push_back(tool_run.command_line);
      EXPECT_EQ(actual, indexer == group.indexer ? command_lines : Words{}) << indexer;
    }
    // Started, not waited for: in any order.
    Runs wrappers = h.RunsOf(h.ProgramDir() + "makeAVIS.exe");
    const auto by_arguments = [](const ToolRun& a, const ToolRun& b) {
      return a.arguments < b.arguments;
    };
    std::sort(wrappers.begin(), wrappers.end(), by_arguments);
    std::sort(wrapper_runs.begin(), wrapper_runs.end(), by_arguments);
    EXPECT_EQ(wrappers, wrapper_runs);

    // Each index was written where its line says: a second send keeps it.
    EXPECT_TRUE(EndedWithBeeps(h.Run(videos), 0)) << "second send";
    for (const std::string& indexer : indexers)
      EXPECT_EQ(win32_test::StandInRuns(h.ProgramDir() + indexer).size(), 0u)
          << indexer << ", second send";
  }
  EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), h.ReadFile(ready + "Vidbinder.ini"))
      << "every indexer has its line";
  EXPECT_EQ(h.ReadFile(h.SamplePath()), std::nullopt) << "no built-in template in use";
}

}  // namespace
}  // namespace e2e
