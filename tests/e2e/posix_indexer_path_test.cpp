// End to end on POSIX: an indexer that a template names and that is not
// beside the program comes from the full folders of PATH, as a user's
// system installs it (/usr/bin/ffmsindex); never from an empty or relative
// entry, which names a folder of wherever the program was started (here the
// videos' folder). Beside the program comes first.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/support/log_lines.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

bool LogHolds(const Harness& h, const std::string& text) {
  for (const test_files::LogLine& line :
       test_files::LogLinesOf(h.ReadFile(h.LogPath()).value_or(""))
           .value_or(std::vector<test_files::LogLine>{}))
    if (line.text == text) return true;
  return false;
}

TEST(PosixIndexerPath, ANamedIndexerComesFromTheFullFoldersOfThePathOnly) {
  struct Case {
    const char* why;
    std::string path;  // the program's PATH: "@" for the full folder of stand-ins
    bool beside;       // an ffmsindex lies beside the program too
    const char* runs;  // which stand-in runs: "full", "beside" or "" for none
    std::string what;  // the reason where none runs, after "<program>: <video>: "
  } const cases[] = {
      {"a full folder", "@", false, "full", ""},
      {"after a folder without it", "/nonexistent:@", false, "full", ""},
      {"not from a relative entry", "relative:@", false, "full", ""},
      {"not from the current folder", ".:@", false, "full", ""},
      {"not from an empty entry", ":@", false, "full", ""},
      {"not from an empty entry at the end", "@:", false, "full", ""},
      {"beside the program wins", "@", true, "beside", ""},
      {"only relative entries", "relative:.:", false, "",
       "kein Indexer ffmsindex: weder #ffmsindex noch im PATH, der keinen Ordner mit vollem Pfad "
       "nennt – installieren (apt-get install ffmsindex) oder neben Vidbinder legen"},
      {"none in the full folders", "/nonexistent:relative", false, "",
       "kein Indexer ffmsindex: weder #ffmsindex noch in den Ordnern des PATH (/nonexistent) – "
       "installieren (apt-get install ffmsindex) oder neben Vidbinder legen"},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string full = h.VideoDir() + "bin/";
    h.MakeDir(full);
    h.MakeDir(h.VideoDir() + "relative");
    const std::string in_full = full + "ffmsindex";
    const std::string beside = h.ProgramDir() + "ffmsindex";
    // Where a relative or empty entry would lead from the videos' folder.
    const std::string in_relative = h.VideoDir() + "relative/ffmsindex";
    const std::string in_current = h.VideoDir() + "ffmsindex";
    for (const std::string& tool : {in_full, in_relative, in_current}) h.AddTool(tool);
    if (c.beside) h.AddTool(beside);
    h.WriteFile(h.SettingsBase() + ".mkv.txt",
                "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")\nindexer=ffmsindex\nmakeAVIS=\n");
    h.WriteFile(h.SettingsBase() + ".ini", "ffmsindex_Param=-f \"%1\" \"%1.ffindex\"\n");
    const std::string video = h.AddVideo("Film, Teil 1.mkv");
    std::string path = c.path;
    if (path.find('@') != std::string::npos) path.replace(path.find('@'), 1, full);

    StartConditions conditions;
    conditions.environment = {"PATH=" + path};
    const ProgramRun run = h.Run({video}, false, conditions);
    const std::string ran = std::string(c.runs) == "full"     ? in_full
                            : std::string(c.runs) == "beside" ? beside
                                                              : "";
    EXPECT_TRUE(EndedWithBeeps(run, ran.empty() ? 1 : 0)) << c.why;
    const Runs expected{{{"-f", video, video + ".ffindex"}, h.VideoDir()}};
    for (const std::string& tool : {in_full, in_relative, in_current})
      EXPECT_EQ(h.RunsOf(tool), tool == ran ? expected : Runs{}) << c.why << ": " << tool;
    if (c.beside) {
      EXPECT_EQ(h.RunsOf(beside), beside == ran ? expected : Runs{}) << c.why;
    }
    if (!ran.empty()) {
      // The log names the file that ran.
      EXPECT_TRUE(LogHolds(
          h, "Indexer gestartet: " + ran + " -f \"" + video + "\" \"" + video + ".ffindex\""))
          << c.why;
      EXPECT_EQ(ProgramLines(run), Words{}) << c.why;
      continue;
    }
    std::string what = c.what;
    what.replace(what.find('#'), 1, h.ProgramDir());
    EXPECT_EQ(ProgramLines(run), Words{ProgramName() + ": " + video + ": " + what}) << c.why;
    EXPECT_EQ(h.ReadFile(video + ".avs"), std::nullopt) << c.why << ": nothing written";
  }
}

}  // namespace
}  // namespace e2e
