// End to end on POSIX: the ready Linux templates of the package, copied
// beside the program with their parameter file, give a video of each of
// their types a script naming FFVideoSource with its index (seekmode=0
// exactly for the MPEG-2 program streams, where FFMS2's default seeks to
// the wrong frame), and ffmsindex, found on PATH, indexes each as the
// parameter line asks. The real ffmsindex runs in
// tests/ffmsindex_templates_test.sh; here a stand-in that reads its words
// as ffmsindex does.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

#ifndef VIDBINDER_E2E_READY_TEMPLATES
#error "VIDBINDER_E2E_READY_TEMPLATES must name the ready templates as packaged"
#endif

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

TEST(PosixReadyTemplates, EachTypeGetsFfVideoSourceWithItsIndexFromFfmsindexOnThePath) {
  const std::set<std::string> program_streams{"mpg", "mpeg", "mpe", "m2v", "vob"};
  Harness h;
  const std::string ready = std::string(VIDBINDER_E2E_READY_TEMPLATES) + "/";
  Words types;
  for (const std::string& name : h.Names(ready)) {
    h.WriteFile(h.ProgramDir() + name, h.ReadFile(ready + name).value());
    if (name.rfind("vidbinder.", 0) == 0 && name.size() > 14 &&
        name.compare(name.size() - 4, 4, ".txt") == 0)
      types.push_back(name.substr(10, name.size() - 14));
  }
  for (const std::string& type : program_streams)
    ASSERT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
  const std::string bin = h.VideoDir() + "bin/";
  h.MakeDir(bin);
  ToolEnding acting;
  acting.acts_as_the_indexer = true;
  h.AddTool(bin + "ffmsindex", acting);
  // Found beside the program, for a template without an indexer line: none
  // of the ready ones may run it.
  const UsualTools tools(h);
  Words videos;
  for (const std::string& type : types)
    videos.push_back(h.AddVideo("Film, Teil 1 [2019] & 'x' $." + type));
  StartConditions conditions;
  conditions.environment = {"PATH=" + bin + ":/usr/bin:/bin"};

  const ProgramRun run = h.Run({h.VideoDir()}, false, conditions);
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(ProgramLines(run), Words{});
  Runs expected;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::string& video = videos[i];
    const std::string seek = program_streams.count(types[i]) ? ", seekmode=0" : "";
    EXPECT_EQ(h.ReadFile(video + ".avs"), "FFVideoSource(\"" + video + "\", cachefile=\"" + video +
                                              ".ffindex\"" + seek + ")\r\n")
        << types[i];
    EXPECT_EQ(h.ReadFile(video + ".ffindex"), "FFMS2 index of " + video + "\n") << types[i];
    expected.push_back({{"-f", video, video + ".ffindex"}, h.VideoDir()});
  }
  Runs ran = h.RunsOf(bin + "ffmsindex");
  std::sort(expected.begin(), expected.end(),
            [](const ToolRun& a, const ToolRun& b) { return a.arguments < b.arguments; });
  EXPECT_EQ(ran, expected) << "one run per video, in the order of their names";
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs{});
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << "the ready templates name no AVI wrapper";
  EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), h.ReadFile(ready + "vidbinder.ini"));
}

// ffmsindex, which reads its words as the real one does and writes every
// message to standard output: the ready line's "-f" writes over an index
// there, into the file its second word names; a line without "-f" is
// refused where an index is there, and that refusal, said on standard
// output, ends the reason.
TEST(PosixReadyTemplates, FfmsindexWritesItsSecondWordAndRefusesAnIndexThereWithoutF) {
  struct Case {
    const char* why;
    std::string parameters;  // "%1" for the video
    bool index_there;        // "<video>.ffindex" holds an older index
    std::string written;     // where the index goes, "%1" for the video; "" refused
  } const cases[] = {
      {"the ready line, an index there", "-f \"%1\" \"%1.ffindex\"", true, "%1.ffindex"},
      {"the second word names the index", "-f \"%1\" \"%1.other\"", false, "%1.other"},
      {"without -f and without an index", "\"%1\"", false, "%1.ffindex"},
      {"without -f, an index there", "\"%1\"", true, ""},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string bin = h.VideoDir() + "bin/";
    h.MakeDir(bin);
    ToolEnding acting;
    acting.acts_as_the_indexer = true;
    h.AddTool(bin + "ffmsindex", acting);
    h.WriteFile(h.SettingsBase() + ".mkv.txt",
                "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")\nindexer=ffmsindex\nmakeAVIS=\n");
    // As the ready parameter file has it: only 0 is ffmsindex's success.
    h.WriteFile(h.SettingsBase() + ".ini",
                "ffmsindex_Param=" + c.parameters + "\nffmsindex_SuccessCodes=0\n");
    const std::string video = h.AddVideo("Film, Teil 1 [2019].mkv");
    const std::string older = "FFMS2 index of an older " + video + "\n";
    if (c.index_there) h.WriteFile(video + ".ffindex", older);
    const auto filled = [&video](std::string text) {
      for (std::size_t at; (at = text.find("%1")) != std::string::npos;) text.replace(at, 2, video);
      return text;
    };
    StartConditions conditions;
    conditions.environment = {"PATH=" + bin + ":/usr/bin:/bin"};

    const ProgramRun run = h.Run({video}, false, conditions);
    EXPECT_EQ(h.RunsOf(bin + "ffmsindex").size(), 1u) << c.why;
    if (c.written.empty()) {
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
      EXPECT_EQ(ProgramLines(run),
                Words{"vidbinder: " + video + ": " + bin +
                      "ffmsindex endete mit Exit-Code 1 (0x00000001): Error: index file already "
                      "exists, use -f if you are sure you want to overwrite it."})
          << c.why;
      EXPECT_EQ(h.ReadFile(video + ".ffindex"), older) << c.why << ": left as it was";
    } else {
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
      EXPECT_EQ(ProgramLines(run), Words{}) << c.why;
      EXPECT_EQ(h.ReadFile(filled(c.written)), "FFMS2 index of " + video + "\n") << c.why;
      if (filled(c.written) != video + ".ffindex") {
        EXPECT_EQ(h.ReadFile(video + ".ffindex"), std::nullopt) << c.why;
      }
    }
  }
}

}  // namespace
}  // namespace e2e
