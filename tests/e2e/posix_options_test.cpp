// End to end, POSIX only: the options a POSIX user expects, which never
// touch a file or a tool. The Windows program has none: Explorer never
// passes options.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

#ifndef VIDBINDER_E2E_VERSION
#error "VIDBINDER_E2E_VERSION must give the project's version"
#endif

namespace e2e {
namespace {

// Before "--", an argument that starts with "-" is an option: it is
// answered (or refused, with status 2 and a hint on standard error), and
// nothing is written and nothing run.
TEST(EndToEndPosixOptions, OptionsAreAnsweredAndTouchNothing) {
  struct Case {
    Words arguments;
    int exit_code;
    std::string first_line;  // on the terminal
    std::string reason;      // the first line on standard error
  } cases[] = {
      {{"--help"}, 0, "Aufruf: vidbinder [--reindex] [--] VIDEO_ODER_ORDNER...", ""},
      {{"-h"}, 0, "Aufruf: vidbinder [--reindex] [--] VIDEO_ODER_ORDNER...", ""},
      {{"@clip.mkv", "-h"}, 0, "Aufruf: vidbinder [--reindex] [--] VIDEO_ODER_ORDNER...", ""},
      {{"--reindex", "@clip.mkv", "--help"},
       0,
       "Aufruf: vidbinder [--reindex] [--] VIDEO_ODER_ORDNER...",
       ""},
      {{"--version"}, 0, "vidbinder " VIDBINDER_E2E_VERSION, ""},
      {{"-x"}, 2, "", "vidbinder: unbekannte Option '-x'"},
      {{"--verison", "@clip.mkv"}, 2, "", "vidbinder: unbekannte Option '--verison'"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    Words arguments;
    for (const std::string& argument : c.arguments)
      arguments.push_back(argument[0] == '@' ? h.VideoDir() + argument.substr(1) : argument);
    const std::string why = ::testing::PrintToString(c.arguments);
    const Words before = h.Names(h.ProgramDir());
    const ProgramRun run = h.Run(arguments);
    EXPECT_TRUE(run.ended) << why;
    EXPECT_EQ(run.exit_code, c.exit_code) << why;
    EXPECT_EQ(run.beeps, 0) << why;
    if (c.first_line.empty()) {
      EXPECT_EQ(run.boxes, std::vector<Box>{}) << why;
      ASSERT_EQ(run.reasons.size(), 2u) << why;
      EXPECT_EQ(run.reasons[0], c.reason) << why;
      EXPECT_EQ(run.reasons[1], "Hilfe: vidbinder --help") << why;
    } else {
      ASSERT_EQ(run.boxes.size(), 1u) << why;
      EXPECT_EQ(run.boxes[0].caption, c.first_line) << why;
      EXPECT_EQ(run.reasons, Words{}) << why;
    }
    EXPECT_EQ(h.Names(h.ProgramDir()), before) << why;
    EXPECT_EQ(h.Names(h.VideoDir()), Words{}) << why;
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), std::vector<ToolRun>{}) << why;
  }
}

TEST(EndToEndPosixOptions, DoubleDashEndsTheOptionsSoAVideoMayBeNamedLikeOne) {
  struct Case {
    Words arguments;
    Words videos;  // in the video folder
  } cases[] = {
      {{"--", "-h"}, {"-h"}},
      {{"--", "@--help"}, {"--help"}},
      {{"@--help"}, {"--help"}},  // a path that only ends in the name
      {{"--", "@clip.mkv", "--version"}, {"clip.mkv", "--version"}},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    Words arguments;
    for (const std::string& argument : c.arguments)
      arguments.push_back(argument[0] == '@' ? h.VideoDir() + argument.substr(1) : argument);
    const std::string why = ::testing::PrintToString(c.arguments);
    for (const std::string& name : c.videos) h.AddVideo(name);
    const ProgramRun run = h.Run(arguments);
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << why;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << why;
    std::vector<ToolRun> indexed;
    for (const std::string& name : c.videos) {
      const std::string video = h.VideoDir() + name;
      EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << why;
      indexed.push_back({AvcIndexerArguments(video), h.VideoDir()});
    }
    EXPECT_EQ(h.RunsOf(tools.indexer), indexed) << why;
  }
}

// The help names what holds for this program here: the folder its
// templates lie in and the log this start would keep.
TEST(EndToEndPosixOptions, TheHelpNamesTheProgramsFolderAndItsLog) {
  Harness h;
  const ProgramRun run = h.Run({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.boxes.size(), 1u);
  const std::string& text = run.boxes[0].text;
  EXPECT_NE(text.find("Vorlagen liegen neben dem Programm in " + h.ProgramDir() + ":\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Protokoll " + h.LogPath() + ".\n"), std::string::npos) << text;
  // Each line within 80 characters, but for the lines that name the paths.
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = text.substr(from, end - from);
    std::size_t characters = 0;
    for (const char byte : line) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    const bool names_a_path = line.find(h.ProgramDir()) != std::string::npos ||
                              line.find(h.LogPath()) != std::string::npos;
    if (!names_a_path) {
      EXPECT_LE(characters, 80u) << line;
    }
  }
}

// A fresh index is indexed again where the start says --reindex; and where
// there is no folder for the record (no HOME, no XDG_STATE_HOME), every send
// indexes, as without an index line.
TEST(EndToEndPosixOptions, ReindexAndNoPlaceForTheRecordIndexEverySend) {
  struct Case {
    Words options;
    std::vector<std::string> environment;
    std::string line;  // the log's line for the second send, or ""
  } cases[] = {
      {{"--reindex"}, {}, "wird neu indexiert: --reindex"},
      {{"--reindex", "--"}, {}, "wird neu indexiert: --reindex"},
      {{}, {"HOME", "XDG_STATE_HOME"}, ""},
  };
  for (const Case& c : cases) {
    const std::string why = ::testing::PrintToString(c.options);
    Harness h;
    const UsualTools tools(h);
    h.WriteFile(
        h.SettingsBase() + ".ini",
        CrLfLines({"DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e", "DGAVCIndex_Index=%1.dga"}));
    // The stand-in that writes its index, in the usual one's place.
    h.AddIndexingTool(tools.indexer, {}, {"-o", "", "index"});
    const std::string video = h.AddVideo("clip.mkv");
    StartConditions conditions;
    conditions.environment = c.environment;
    EXPECT_TRUE(EndedWithBeeps(h.Run({video}, false, conditions), 0)) << why;
    Words arguments = c.options;
    arguments.push_back(video);
    EXPECT_TRUE(EndedWithBeeps(h.Run(arguments, false, conditions), 0)) << why;
    EXPECT_EQ(h.RunsOf(tools.indexer),
              std::vector<ToolRun>({{AvcIndexerArguments(video), h.VideoDir()}}))
        << why;
    EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 1u) << why;
    const std::string log = h.ReadFile(h.LogPath()).value_or("");
    if (c.line.empty()) {
      EXPECT_EQ(log, "") << why << ": a log without a place for it";
    } else {
      EXPECT_NE(log.find("] " + c.line + "\n"), std::string::npos) << why << log;
    }
  }
}

}  // namespace
}  // namespace e2e
