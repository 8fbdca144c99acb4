// End to end: a template and an indexer per video type, and a folder that
// stands for the videos in it.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

// The program's reason lines, where they can be seen: each "<program>:
// <subject>: <what>".
::testing::AssertionResult SaidExactly(const ProgramRun& run, const Words& lines) {
  if (!Harness::ReasonsObservable() || ProgramLines(run) == lines)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(ProgramLines(run));
}

std::string Line(const std::string& subject, const std::string& what) {
  return ProgramName() + ": " + subject + ": " + what;
}

// One start with videos of three types, one in capitals: the type with a
// template of its own gets its script from it and the indexer its indexer
// line names; the others the general template and the indexer found.
TEST(EndToEndTypes, EachTypeHasItsTemplateAndItsIndexer) {
  Harness h;
  const UsualTools tools(h);  // DGAVCIndex.exe, the indexer found
  const std::string mpeg2_indexer = h.ProgramDir() + "DGIndex.exe";
  h.AddTool(mpeg2_indexer);
  h.WriteFile(h.SettingsBase() + ".mpg.txt",
              "MPEG2Source(\"%1.d2v\")\r\nindexer=DGIndex.exe\r\nmakeAVIS\r\n");
  h.WriteFile(h.SettingsBase() + ".txt", "AVCSource(\"%1.dga\")\r\nmakeAVIS\r\n");
  const std::string film = h.AddVideo("Film.MPG");
  const std::string clip = h.AddVideo("clip.mkv");
  const std::string other = h.AddVideo("other.mpg");

  const ProgramRun run = h.Run({film, clip, other});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_TRUE(SaidExactly(run, {}));
  EXPECT_EQ(h.ReadFile(film + ".avs"), "MPEG2Source(\"" + film + ".d2v\")\r\n");
  EXPECT_EQ(h.ReadFile(other + ".avs"), "MPEG2Source(\"" + other + ".d2v\")\r\n");
  EXPECT_EQ(h.ReadFile(clip + ".avs"), "AVCSource(\"" + clip + ".dga\")\r\n");
  EXPECT_EQ(h.RunsOf(mpeg2_indexer), Runs({{Mpeg2IndexerArguments(film), h.VideoDir()},
                                           {Mpeg2IndexerArguments(other), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(clip), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 3u);
  EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), kDefaultParameterFile);
  EXPECT_EQ(h.ReadFile(h.SamplePath()), std::nullopt) << "no built-in template in use";
}

// An indexer of any name gets its parameters from its own line, named after
// it; without one, the line with the video alone is added to the file.
TEST(EndToEndTypes, AnIndexerOfAnyNameHasItsParameterLine) {
  struct Case {
    const char* why;
    std::optional<std::string> before;  // the parameter file
    Words arguments;                    // "%1" for the video
    std::string after;
  } cases[] = {
      {"its own line",
       "ffmsindex_Param=-f \"%1\" \"%1.ffindex\"\r\n",
       {"-f", "%1", "%1.ffindex"},
       "ffmsindex_Param=-f \"%1\" \"%1.ffindex\"\r\n"},
      {"no line: the video alone, added",
       "; my settings\r\n",
       {"%1"},
       "; my settings\r\nffmsindex_Param=\"%1\"\r\n"},
      {"no file", std::nullopt, {"%1"}, kDefaultParameterFile + "ffmsindex_Param=\"%1\"\r\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string indexer = h.ProgramDir() + "ffmsindex.exe";
    h.AddTool(indexer);
    h.AddTool(h.ProgramDir() + "makeAVIS.exe");
    h.WriteFile(h.SettingsBase() + ".mkv.txt",
                "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")\r\nindexer=ffmsindex.exe\r\n"
                "makeAVIS\r\n");
    if (c.before) h.WriteFile(h.SettingsBase() + ".ini", *c.before);
    const std::string video = h.AddVideo("a clip.mkv");
    Words arguments;
    for (const std::string& word : c.arguments) arguments.push_back(Filled(word, video));

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(h.RunsOf(indexer), Runs({{arguments, h.VideoDir()}})) << c.why;
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), c.after) << c.why;
    EXPECT_EQ(h.RunsOf(h.ProgramDir() + "makeAVIS.exe"),
              Runs({{WrapperArguments(video), h.ProgramDir()}}))
        << c.why;
  }
}

// An empty indexer line: no indexer for that type, the wrapper starts on
// the script; a line naming an indexer that is not there, or one that is
// no file beside the program, fails the video: one beep, nothing written,
// nothing run, and no other indexer instead.
TEST(EndToEndTypes, TheIndexerLineOfAType) {
  struct Case {
    const char* why;
    std::string line;
    bool done;
    std::string what;  // the reason, after "<program>: <video>: "
  } cases[] = {
      {"empty: no indexer", "indexer=", true, ""},
      {"an indexer that is not there", "indexer=DGIndexNV.exe", false,
       "kein Indexer @DGIndexNV.exe – das Programm neben Vidbinder legen oder die Zeile indexer= "
       "der "
       "Vorlage ändern"},
      {"a path", "indexer=../DGIndex.exe", false,
       "die Zeile indexer=../DGIndex.exe in $ nennt einen Pfad oder Ordner; erlaubt ist nur ein "
       "Dateiname"},
      {"a folder beside the program", "indexer=bin", false,
       "die Zeile indexer=bin in $ nennt einen Pfad oder Ordner; erlaubt ist nur ein Dateiname"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    h.MakeDir(h.ProgramDir() + "bin");
    const std::string template_path = h.SettingsBase() + ".ts.txt";
    h.WriteFile(template_path, "LWLibavVideoSource(\"%1\")\r\n" + c.line + "\r\nmakeAVIS\r\n");
    const std::string video = h.AddVideo("clip.ts");
    const Tree before = TreeOf(h);

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, c.done ? 0 : 1)) << c.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.why;
    if (c.done) {
      EXPECT_TRUE(SameTree(
          TreeOf(h), Changed(before, {{video + ".avs",
                                       FileEntry("LWLibavVideoSource(\"" + video + "\")\r\n")}})))
          << c.why << ": no parameter file, as no indexer runs";
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}}))
          << c.why;
      continue;
    }
    std::string what = c.what;
    // Where the indexer is looked for on PATH too (the harness's is
    // /usr/bin:/bin), the reason says where.
    if (c.line == "indexer=DGIndexNV.exe" && Harness::IndexersOnSearchPath())
      what =
          "kein Indexer DGIndexNV.exe: weder @DGIndexNV.exe noch in den Ordnern des PATH "
          "(/usr/bin:/bin) – installieren oder neben Vidbinder legen";
    if (what.find('@') != std::string::npos) what.replace(what.find('@'), 1, h.ProgramDir());
    if (what.find('$') != std::string::npos) what.replace(what.find('$'), 1, template_path);
    EXPECT_TRUE(SaidExactly(run, {Line(video, what)})) << c.why;
    EXPECT_TRUE(SameTree(TreeOf(h), before)) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.why;
  }
}

// A parameter line's name ends at its first "=", so none could ever be
// found for an indexer named with one: such a name is refused, start after
// start, and the parameter file never grows.
TEST(EndToEndTypes, AnIndexerNamedWithAnEqualsSignIsRefusedAndTheParameterFileStays) {
  for (const std::string name : {"idx=v2", "a=b.exe"}) {
    Harness h;
    const UsualTools tools(h);
    const std::string named = h.ProgramDir() + name;
    h.AddTool(named);
    const std::string template_path = h.SettingsBase() + ".mkv.txt";
    h.WriteFile(template_path, "FFVideoSource(\"%1\")\r\nindexer=" + name + "\r\nmakeAVIS\r\n");
    h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile);
    const std::string video = h.AddVideo("clip.mkv");
    const Tree before = TreeOf(h);
    for (int start = 1; start <= 3; ++start) {
      const ProgramRun run = h.Run({video});
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << name << ", start " << start;
      EXPECT_TRUE(SaidExactly(
          run, {Line(video, "die Zeile indexer=" + name + " in " + template_path +
                                ": ein Name mit \"=\" hat keine Parameterzeile – den Indexer "
                                "umbenennen")}))
          << name;
      EXPECT_TRUE(SameTree(TreeOf(h), before)) << name << ", start " << start;
    }
    EXPECT_EQ(h.RunsOf(named), Runs{}) << name;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << name;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << name;
  }
}

// A folder stands for the video files directly in it, in the byte order of
// their names, each as if it had been given alone; other files and
// subfolders are left alone, and nothing is written for the folder itself.
// A folder without a video is one beep.
TEST(EndToEndTypes, AFolderStandsForTheVideosInIt) {
  Harness h;
  const UsualTools tools(h);
  const std::string sub = h.VideoDir() + "sub";
  h.MakeDir(sub);
  const std::string separator(1, h.VideoDir().back());
  h.WriteFile(sub + separator + "deeper.mkv", kVideoBytes);
  h.WriteFile(h.VideoDir() + "notes.txt", "not a video\n");
  const std::string b = h.AddVideo("b clip.mkv");
  const std::string a = h.AddVideo("A clip.AVI");
  const Tree before = TreeOf(h);
  const std::string folder = h.VideoDir().substr(0, h.VideoDir().size() - 1);

  const ProgramRun run = h.Run({folder});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_TRUE(SaidExactly(run, {}));
  EXPECT_EQ(h.RunsOf(tools.indexer),
            Runs({{AvcIndexerArguments(a), h.VideoDir()}, {AvcIndexerArguments(b), h.VideoDir()}}))
      << "in the byte order of the names";
  EXPECT_TRUE(SameTree(
      TreeOf(h), Changed(before, {{a + ".avs", FileEntry(BuiltInScript(a, kAvcSourceLine))},
                                  {b + ".avs", FileEntry(BuiltInScript(b, kAvcSourceLine))},
                                  {h.SettingsBase() + ".ini", FileEntry(kDefaultParameterFile)},
                                  {h.SamplePath(), FileEntry(SampleFile(kAvcSourceLine))}})));
  EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 2u);

  Harness empty;
  const UsualTools empty_tools(empty);
  empty.WriteFile(empty.VideoDir() + "notes.txt", "not a video\n");
  const Tree empty_before = TreeOf(empty);
  const std::string empty_folder = empty.VideoDir().substr(0, empty.VideoDir().size() - 1);
  const ProgramRun empty_run = empty.Run({empty_folder});
  EXPECT_TRUE(EndedWithBeeps(empty_run, 1));
  EXPECT_TRUE(SaidExactly(empty_run, {Line(empty_folder,
                                           "kein Video im Ordner (nur Dateien direkt darin zählen, "
                                           "keine Unterordner)")}));
  EXPECT_TRUE(SameTree(TreeOf(empty), empty_before)) << "not even the settings files";
  EXPECT_EQ(empty.RunsOf(empty_tools.indexer), Runs{});
  EXPECT_EQ(empty.RunsOf(empty_tools.wrapper), Runs{});
}

// What a sending of a folder made, the scripts and the AVIs the wrapper
// wrote beside the videos, is no video when the folder is sent again: the
// same videos are taken, and the same files are left.
TEST(EndToEndTypes, AFolderSentAgainTakesNothingTheFirstSendingMade) {
  Harness h;
  const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
  const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
  h.AddTool(indexer);
  ToolEnding writes_avi;
  writes_avi.writes_avi = true;
  h.AddTool(wrapper, writes_avi);
  const std::string a = h.AddVideo("a.mkv");
  const std::string b = h.AddVideo("b clip.mp4");
  const std::string folder = h.VideoDir().substr(0, h.VideoDir().size() - 1);
  Tree first;
  for (int sending = 1; sending <= 3; ++sending) {
    const ProgramRun run = h.Run({folder});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << "sending " << sending;
    EXPECT_EQ(h.RunsOf(indexer), Runs({{AvcIndexerArguments(a), h.VideoDir()},
                                       {AvcIndexerArguments(b), h.VideoDir()}}))
        << "sending " << sending;
    EXPECT_EQ(h.RunsOf(wrapper),
              Runs({{WrapperArguments(a), h.ProgramDir()}, {WrapperArguments(b), h.ProgramDir()}}))
        << "sending " << sending;
    if (sending == 1) {
      first = TreeOf(h);
      EXPECT_EQ(first.count(a + ".avi") ? first.at(a + ".avi") : "", FileEntry(kAviBytes))
          << "the wrapper wrote its AVI";
    } else {
      EXPECT_TRUE(SameTree(TreeOf(h), first)) << "sending " << sending;
    }
  }
}

// A video that is not there (a typo), or a FIFO, is refused before anything
// is done: no script, no tool, no settings file written.
TEST(EndToEndTypes, AVideoThatIsNotThereOrNoFileIsRefused) {
  for (const bool fifo : {false, true}) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.VideoDir() + (fifo ? "pipe.mp4" : "nosuch.mp4");
    if (fifo && !h.MakeFifo(video)) {
      std::cout << "skipped, a FIFO: none can be made here\n";
      continue;
    }
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << video;
    EXPECT_TRUE(SaidExactly(
        run, {Line(video, fifo ? "weder Datei noch Ordner" : "Datei oder Ordner nicht gefunden")}));
    EXPECT_TRUE(SameTree(TreeOf(h), before)) << video;
    EXPECT_EQ(h.KindOf(video), fifo ? "fifo" : "missing");
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << video;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << video;
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A video whose name leaves no room for the files named after it, within
// the longest name its file system allows (255), is refused before
// anything is written: no script, no parameter file, no sample, no tool
// run, and the log says why. The name that just fits is done.
TEST(EndToEndTypes, ANameWithoutRoomForItsIndexIsRefusedBeforeAnythingIsWritten) {
  if (Harness::NamesCountedInUtf16Units())
    GTEST_SKIP() << "Windows: a path to such a name in the harness's folders is longer than the "
                    "260 characters the program's ANSI calls take, which refuse it first";
  struct Case {
    const char* why;
    bool own_template;        // the ready ffmsindex template, else the built-in one
    std::size_t name_length;  // ".mkv" included
    const char* refused_for;  // "" where it is done
  } const cases[] = {
      {"its index just fits", true, 247, ""},
      {"its index one longer", true, 248, "die Indexdatei"},
      {"the built-in template's files just fit", false, 251, ""},
      {"the built-in template's files one longer", false, 252, "das Skript"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string indexer = h.ProgramDir() + "ffmsindex.exe";
    h.AddTool(indexer);
    if (c.own_template)
      h.WriteFile(h.SettingsBase() + ".mkv.txt",
                  "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")\r\nindexer=ffmsindex.exe\r\n");
    const std::string name = std::string(c.name_length - 4, 'a') + ".mkv";
    const std::string video = h.AddVideo(name);
    const Tree before = TreeOf(h);

    const ProgramRun run = h.Run({video});
    const bool refused = *c.refused_for != '\0';
    EXPECT_TRUE(EndedWithBeeps(run, refused ? 1 : 0)) << c.why;
    if (!refused) {
      EXPECT_TRUE(h.ReadFile(video + ".avs")) << c.why;
      EXPECT_EQ(h.RunsOf(c.own_template ? indexer : tools.indexer).size(), 1u) << c.why;
      continue;
    }
    EXPECT_TRUE(SameTree(TreeOf(h), before)) << c.why;
    for (const std::string& tool : {indexer, tools.indexer, tools.wrapper})
      EXPECT_EQ(h.RunsOf(tool), Runs{}) << c.why << ": " << tool;
    const std::string suffix = c.own_template ? ".ffindex" : ".avs";
    const std::string line = ProgramName() + ": " + video + ": der Name ist zu lang für " +
                             c.refused_for + ": " + name + suffix + " hätte " +
                             std::to_string(c.name_length + suffix.size()) +
                             " Bytes, erlaubt sind 255 – die Datei kürzer benennen";
    const std::string log = h.ReadFile(h.LogPath()).value_or("");
    EXPECT_NE(log.find("] " + line + "\n"), std::string::npos) << c.why << ": " << log;
  }
}

}  // namespace
}  // namespace e2e
