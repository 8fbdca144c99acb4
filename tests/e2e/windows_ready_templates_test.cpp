// End to end on Windows: the ready templates of the release, copied beside
// the program with their parameter file, give each video type its script
// and its indexer with that indexer's parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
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

// What the stand-in at path, acting as the indexer of its name, read its
// line as in each of its runs: the values of key.
std::vector<Words> ReadingsOf(const std::string& path, const std::string& key) {
  std::vector<Words> readings;
  for (const std::string& reading : win32_test::StandInReadings(path)) {
    Words values;
    for (std::size_t at = 0, end; (end = reading.find('\n', at)) != std::string::npos;
         at = end + 1) {
      const std::string line = reading.substr(at, end - at);
      if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
    }
    readings.push_back(values);
  }
  return readings;
}

// Every indexer and the AVI wrapper beside the program, one start for the
// types of each indexer, each video's name with blanks, a comma and
// brackets. Each indexer gets the command line its documentation asks for,
// byte for byte, and reads it, as the real one does, as the one video, and
// writes the index its template names. DGAVCIndex.exe, found first, must
// not run for a type whose template names another indexer or none.
TEST(EndToEndWindowsReadyTemplates, EachTypeGetsItsScriptAndItsIndexer) {
  const struct Group {
    std::string indexer;     // "" for none
    std::string parameters;  // after the indexer's path, "%1" for the video
    std::string script;      // its one line, "%1" for the video
    Words types;
    std::string index;  // what the indexer writes, "%1" for the video; "" none
  } groups[] = {
      {"DGIndex.exe",
       "-om 2 -i \"%1\" -o \"%1\" -exit",
       "MPEG2Source(\"%1.d2v\")",
       {"mpg", "mpeg", "m2v"},
       "%1.d2v"},
      // Its template's own line, whose list of parts is the video alone.
      {"DGIndex.exe",
       "-om 2 -i \"%1\" -o \"%1\" -exit",
       "MPEG2Source(\"%1.d2v\")",
       {"vob"},
       "%1.d2v"},
      {"DGAVCIndex.exe",
       "-i \"%1\" -o \"%1.dga\" -a -e",
       "AVCSource(\"%1.dga\")",
       {"264", "h264"},
       "%1.dga"},
      {"ffmsindex.exe",
       "-f \"%1\" \"%1.ffindex\"",
       "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")",
       {"mkv", "mp4"},
       "%1.ffindex"},
      {"DGIndexNV.exe",
       "-i \"%1\" -o \"%1.dgi\" -e",
       "DGSource(\"%1.dgi\")",
       {"ts", "m2ts"},
       "%1.dgi"},
      {"", "", "AVISource(\"%1\")", {"avi"}, ""},
  };
  const Words indexers{"DGIndex.exe", "DGAVCIndex.exe", "ffmsindex.exe", "DGIndexNV.exe"};

  Harness h;
  const std::string ready = win32_test::HostPath(VIDBINDER_E2E_READY_TEMPLATES) + "\\";
  // DGIndexNV\ holds the title template for that indexer (title_sets_test.cpp).
  Words ready_names{"DGIndexNV", "Vidbinder.ini"};
  for (const Group& group : groups)
    for (const std::string& type : group.types) ready_names.push_back("Vidbinder." + type + ".txt");
  std::sort(ready_names.begin(), ready_names.end());
  Words listed = h.Names(ready);
  listed.erase(std::remove(listed.begin(), listed.end(), "AVFS"), listed.end());
  ASSERT_EQ(listed, ready_names) << "a ready template without its row here";
  for (const std::string& name : ready_names)
    if (name != "DGIndexNV") h.WriteFile(h.ProgramDir() + name, h.ReadFile(ready + name).value());
  std::set<std::string> added;
  for (const Group& group : groups) {
    if (group.indexer.empty() || !added.insert(group.indexer).second) continue;
    ToolEnding acting;
    acting.acts_as_the_indexer = !group.index.empty();
    h.AddTool(h.ProgramDir() + group.indexer, acting);
  }
  h.AddTool(h.ProgramDir() + "makeAVIS.exe");

  for (const Group& group : groups) {
    SCOPED_TRACE(group.types.front());
    Words videos;
    for (const std::string& type : group.types)
      videos.push_back(h.AddVideo("Film, Teil 1 [2019]." + type));

    const ProgramRun run = h.Run(videos);
    EXPECT_TRUE(EndedWithBeeps(run, 0));
    EXPECT_EQ(run.boxes, std::vector<Box>{});
    EXPECT_EQ(ProgramLines(run), Words{});
    Words command_lines;
    std::vector<Words> inputs;
    Runs wrapper_runs;
    for (const std::string& video : videos) {
      EXPECT_EQ(h.ReadFile(video + ".avs"), Filled(group.script, video) + "\r\n");
      if (!group.indexer.empty()) {
        command_lines.push_back("\"" + h.ProgramDir() + group.indexer + "\" " +
                                Filled(group.parameters, video));
        inputs.push_back({video});
      }
      if (!group.index.empty()) {
        EXPECT_NE(h.ReadFile(Filled(group.index, video)).value_or("").find(video),
                  std::string::npos)
            << "no index of " << video;
      }
      wrapper_runs.push_back({WrapperArguments(video), h.ProgramDir()});
    }
    for (const std::string& indexer : indexers) {
      Words actual;
      for (const win32_test::StandInRun& tool_run :
           win32_test::StandInRuns(h.ProgramDir() + indexer))
        actual.push_back(tool_run.command_line);
      EXPECT_EQ(actual, indexer == group.indexer ? command_lines : Words{}) << indexer;
      if (indexer == group.indexer && !group.index.empty()) {
        EXPECT_EQ(ReadingsOf(h.ProgramDir() + indexer, "in"), inputs) << indexer;
      }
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

// DGIndex, which reads its line as the real one does, takes a video of any
// name with the ready parameter line as one file and indexes it into
// "<video>.d2v"; the built-in line splits a name at its comma into two
// files, neither there, and DGIndex's window waits with nothing to index.
TEST(EndToEndWindowsReadyTemplates, TheReadyDgindexLineTakesAnyNameAsOneFile) {
  struct Case {
    const char* why;
    std::string name;
    bool ready;    // the ready template and parameter file, else the built-in ones
    Words inputs;  // what DGIndex reads; "@" for the video folder
  } const cases[] = {
      {"a comma, blanks and brackets",
       "Film, Teil 1 [2019].mpg",
       true,
       {"@Film, Teil 1 [2019].mpg"}},
      {"a closing bracket", "Movie [2019].mpg", true, {"@Movie [2019].mpg"}},
      {"an ampersand and a semicolon", "a & b; c.mpg", true, {"@a & b; c.mpg"}},
      {"-Preview in the name", "Trailer-Preview.mpg", true, {"@Trailer-Preview.mpg"}},
      {"the built-in line",
       "Film, Teil 1 [2019].mpg",
       false,
       {"@Film", " Teil 1 [2019].mpg] -OF=[@Film"}},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string ready = win32_test::HostPath(VIDBINDER_E2E_READY_TEMPLATES) + "\\";
    if (c.ready) {
      for (const char* name : {"Vidbinder.mpg.txt", "Vidbinder.ini"})
        h.WriteFile(h.ProgramDir() + name, h.ReadFile(ready + name).value());
    }
    const std::string dgindex = h.ProgramDir() + "DGIndex.exe";
    ToolEnding acting;
    acting.acts_as_the_indexer = true;
    h.AddTool(dgindex, acting);
    h.AddTool(h.ProgramDir() + "makeAVIS.exe");
    const std::string video = h.AddVideo(c.name);
    Words inputs;
    for (std::string input : c.inputs) {
      for (std::size_t at; (at = input.find('@')) != std::string::npos;)
        input.replace(at, 1, h.VideoDir());
      inputs.push_back(input);
    }

    EXPECT_TRUE(EndedWithBeeps(h.Run({video}), 0)) << c.why;
    EXPECT_EQ(ReadingsOf(dgindex, "in"), std::vector<Words>{inputs}) << c.why;
    if (c.ready) {
      EXPECT_EQ(ReadingsOf(dgindex, "opened"), std::vector<Words>{{video}}) << c.why;
      EXPECT_EQ(ReadingsOf(dgindex, "out"), std::vector<Words>{{video}}) << c.why;
      EXPECT_EQ(h.ReadFile(video + ".d2v"),
                "DGIndexProjectFile16\r\n1\r\n" + video + "\r\n\r\nFINISHED  100.00% VIDEO\r\n")
          << c.why;
    } else {
      EXPECT_EQ(ReadingsOf(dgindex, "opened"), std::vector<Words>{{}}) << c.why;
      EXPECT_EQ(h.Names(h.VideoDir()), Words({c.name, c.name + ".avs"})) << c.why << ": no index";
    }
  }
}

// The ready title templates over a DVD title whose folder has a comma,
// blanks and brackets in its name: DGIndex and DGIndexNV, each reading its
// line as the real one does, open every part in order as one title and
// write its index after the first part.
TEST(EndToEndWindowsReadyTemplates, TheTitleTemplatesHandEachIndexerEveryPartAsOneTitle) {
  const struct Case {
    const char* ready;  // the template, in the ready templates' folder
    const char* indexer;
    const char* index;  // after the first part's name
    const char* first_line;
  } cases[] = {
      {"Vidbinder.vob.txt", "DGIndex.exe", ".d2v", "DGIndexProjectFile16\r\n3\r\n"},
      {"DGIndexNV\\Vidbinder.vob.txt", "DGIndexNV.exe", ".dgi", "DGIndexNV\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ready);
    Harness h;
    const std::string ready = win32_test::HostPath(VIDBINDER_E2E_READY_TEMPLATES) + "\\";
    h.WriteFile(h.ProgramDir() + "Vidbinder.vob.txt", h.ReadFile(ready + c.ready).value());
    h.WriteFile(h.ProgramDir() + "Vidbinder.ini", h.ReadFile(ready + "Vidbinder.ini").value());
    const std::string indexer = h.ProgramDir() + c.indexer;
    ToolEnding acting;
    acting.acts_as_the_indexer = true;
    h.AddTool(indexer, acting);
    h.AddTool(h.ProgramDir() + "makeAVIS.exe");
    const std::string disc = h.VideoDir() + "Hochzeit, Teil 1 [2019]\\";
    h.MakeDir(disc.substr(0, disc.size() - 1));
    Words parts;
    for (const char* name : {"VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"})
      h.WriteFile(disc + name, kVideoBytes);
    for (const char* name : {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"})
      parts.push_back(disc + name);

    EXPECT_TRUE(EndedWithBeeps(h.Run({disc.substr(0, disc.size() - 1)}), 0));
    EXPECT_EQ(ReadingsOf(indexer, "in"), std::vector<Words>{parts});
    EXPECT_EQ(ReadingsOf(indexer, "opened"), std::vector<Words>{parts});
    std::string index = c.first_line;
    for (const std::string& part : parts) index += part + "\r\n";
    EXPECT_EQ(h.ReadFile(parts[0] + c.index).value_or("").substr(0, index.size()), index);
    EXPECT_EQ(h.RunsOf(h.ProgramDir() + "makeAVIS.exe"),
              Runs({{WrapperArguments(parts[0]), h.ProgramDir()}}));
  }
}

// The folder AVFS holds the same templates for AVFS as the AVI wrapper,
// but for their directive line; with the ready parameter file, AVFS is
// started on each video's script alone, as it takes it.
TEST(EndToEndWindowsReadyTemplates, TheAvfsTemplatesStartAvfsOnTheScript) {
  Harness h;
  const std::string ready = win32_test::HostPath(VIDBINDER_E2E_READY_TEMPLATES) + "\\";
  const std::string avfs_ready = ready + "AVFS\\";
  Words templates = h.Names(ready);
  templates.erase(std::remove_if(templates.begin(), templates.end(),
                                 [](const std::string& name) {
                                   return name.size() < 4 || name.substr(name.size() - 4) != ".txt";
                                 }),
                  templates.end());
  ASSERT_EQ(h.Names(avfs_ready), templates);
  for (const std::string& name : templates) {
    std::string expected = h.ReadFile(ready + name).value();
    const std::size_t directive = expected.rfind("\r\nmakeAVIS\r\n");
    ASSERT_NE(directive, std::string::npos) << name;
    expected.replace(directive, 12, "\r\nmakeAVIS=avfs.exe\r\n");
    EXPECT_EQ(h.ReadFile(avfs_ready + name), expected) << name;
    h.WriteFile(h.ProgramDir() + name, h.ReadFile(avfs_ready + name).value());
  }
  h.WriteFile(h.ProgramDir() + "Vidbinder.ini", h.ReadFile(ready + "Vidbinder.ini").value());
  // The indexers write the indexes the ready parameter file names.
  ToolEnding acting;
  acting.acts_as_the_indexer = true;
  for (const char* indexer : {"DGIndex.exe", "DGAVCIndex.exe", "ffmsindex.exe", "DGIndexNV.exe"})
    h.AddTool(h.ProgramDir() + indexer, acting);
  for (const char* wrapper : {"makeAVIS.exe", "avfs.exe"}) h.AddTool(h.ProgramDir() + wrapper);
  Words videos;
  for (const char* type : {"mpg", "264", "mkv", "ts", "avi"})
    videos.push_back(h.AddVideo(std::string("Film, Teil 1 [2019].") + type));

  const ProgramRun run = h.Run(videos);
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  Runs expected;
  for (const std::string& video : videos) expected.push_back({{video + ".avs"}, h.ProgramDir()});
  Runs started = h.RunsOf(h.ProgramDir() + "avfs.exe");
  const auto by_arguments = [](const ToolRun& a, const ToolRun& b) {
    return a.arguments < b.arguments;
  };
  std::sort(started.begin(), started.end(), by_arguments);
  std::sort(expected.begin(), expected.end(), by_arguments);
  EXPECT_EQ(started, expected);
  EXPECT_EQ(h.RunsOf(h.ProgramDir() + "makeAVIS.exe"), Runs{});
}

}  // namespace
}  // namespace e2e
