// End to end on Windows: video paths as only Windows spells them. Every
// other path than a full one is made full against the current directory
// (here the video folder), because the AVI wrapper runs in the program
// folder; a full path reaches the script and the tools byte for byte, DEL
// and all, since a Windows file name may hold it.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

TEST(EndToEndWindowsPaths, EveryVideoPathNamesTheFileItNamesWhereTheProgramWasStarted) {
  // "@" at the start stands for the video folder, the program's current
  // directory.
  struct Case {
    const char* why;
    std::string argument;
    std::string video;        // as the script and the tools carry it
    std::string script_name;  // in the video folder
  } cases[] = {
      {"a name in the current directory", "clip.mpg", "@clip.mpg", "clip.mpg.avs"},
      {"a relative path through other folders", ".\\sub\\..\\clip.mpg", "@clip.mpg",
       "clip.mpg.avs"},
      {"a full path, as given", "@.\\clip.mpg", "@.\\clip.mpg", "clip.mpg.avs"},
      {"DEL in a full path", "@cl\x7Fip.mkv", "@cl\x7Fip.mkv", "cl\x7Fip.mkv.avs"},
      {"DEL in a relative path", "cl\x7Fip.mkv", "@cl\x7Fip.mkv", "cl\x7Fip.mkv.avs"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    auto in_video_dir = [&h](const std::string& text) {
      return text.rfind('@', 0) == 0 ? h.VideoDir() + text.substr(1) : text;
    };
    const std::string video = in_video_dir(c.video);
    h.AddVideo(c.script_name.substr(0, c.script_name.size() - 4));

    const ProgramRun run = h.Run({in_video_dir(c.argument)});
    ExpectQuietAvcJob(h, tools, run, video, c.script_name, c.why);
  }
}

// The log holds names in UTF-8, not in the ANSI code page they came in.
TEST(EndToEndWindowsPaths, TheLogSpellsAVideosNameInUtf8) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs code page 1252";
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("F\xFC.mkv");
  h.MakeDir(video + ".avs");  // the script cannot be written
  EXPECT_TRUE(EndedWithBeeps(h.Run({video}), 1));
  const std::string utf8 = h.VideoDir() + "F\xC3\xBC.mkv";
  const std::string prefix =
      "] " + ProgramName() + ": " + utf8 + ": kann das Skript " + utf8 + ".avs nicht schreiben: ";
  const std::string log = h.ReadFile(h.LogPath()).value_or("");
  EXPECT_NE(log.find(prefix), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Windows keeps its indexers beside the program: one that a template names
// is not taken from a folder of PATH, nor from the current directory.
TEST(EndToEndWindowsPaths, ATemplatesIndexerIsNeverTakenFromThePath) {
  Harness h;
  const UsualTools tools(h);
  const std::string on_path = h.VideoDir() + "bin\\";
  h.MakeDir(on_path);
  h.AddTool(on_path + "DGIndexNV.exe");
  h.AddTool(h.VideoDir() + "DGIndexNV.exe");
  h.WriteFile(h.SettingsBase() + ".ts.txt", "DGSource(\"%1.dgi\")\r\nindexer=DGIndexNV.exe\r\n");
  const std::string video = h.AddVideo("clip.ts");
  StartConditions conditions;
  conditions.environment = {"PATH=" + on_path};

  const ProgramRun run = h.Run({video}, false, conditions);
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_EQ(h.RunsOf(on_path + "DGIndexNV.exe"), std::vector<ToolRun>{});
  EXPECT_EQ(h.RunsOf(h.VideoDir() + "DGIndexNV.exe"), std::vector<ToolRun>{});
  EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << "no other indexer instead";
  if (Harness::ReasonsObservable()) {
    EXPECT_EQ(ProgramLines(run),
              Words({ProgramName() + ": " + video + ": kein Indexer " + h.ProgramDir() +
                     "DGIndexNV.exe – das Programm neben Vidbinder legen oder die Zeile "
                     "indexer= der Vorlage ändern"}));
  }
}

}  // namespace
}  // namespace e2e
