#include "app/program.h"

#include <gtest/gtest.h>

#include <cctype>
#include <new>

#include "tests/fakes.h"

namespace {

// A file system that runs out of memory on the first question.
class ExhaustedFileSystem : public MemoryFileSystem {
 public:
  bool IsExistingFile(const std::string&) override { throw std::bad_alloc(); }
};

// The log's lines with the duration of each end line written "<d>".
std::vector<std::string> Story(std::vector<std::string> lines) {
  const std::string lead = "Ende nach ";
  for (std::string& line : lines) {
    const std::size_t end = line.find(" s: ");
    if (line.rfind(lead, 0) == 0 && end != std::string::npos && end > lead.size() &&
        std::isdigit(static_cast<unsigned char>(line[lead.size()])))
      line = lead + "<d>" + line.substr(end + 2);
  }
  return lines;
}

// The videos named, as files of the fake.
void AddVideos(FakeSystem& fake, const std::vector<Argument>& videos) {
  for (const Argument& video : videos) fake.files.files[video.bytes] = "video";
}

TEST(RunProgram, WithoutArgumentShowsTheNoticeAndTouchesNothing) {
  FakeSystem fake;
  FixedStartup startup;
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  ASSERT_EQ(fake.ui.notices.size(), 1u);
  EXPECT_EQ(fake.ui.notices[0].caption, "Vidbinder Information");
  EXPECT_EQ(fake.ui.notices[0].text, "Videodatei als Parameter erforderlich.");
  EXPECT_TRUE(fake.files.written.empty());
  EXPECT_EQ(fake.ui.beeps, 0);
}

// Explorer's Send To passes every selected file as an argument: each is a
// video, in turn, with the settings read once for all of them; a failure of
// one does not stop the next, and each failure is its own beep.
TEST(RunProgram, EveryArgumentIsAVideoInTurn) {
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.unwritable.insert("C:\\v\\b.mpg.avs");
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\a b.mpg"}, {"C:\\v\\b.mpg"}, {"C:\\v\\c.mpg"}};
  AddVideos(fake, startup.arguments);
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.files.written,
            (std::vector<std::string>{"C:\\Tools\\Vidbinder.ini", "C:\\Tools\\Vidbinder",
                                      "C:\\v\\a b.mpg.avs", "C:\\v\\c.mpg.avs"}))
      << "the settings once, then the scripts in order";
  ASSERT_EQ(fake.tools.ran.size(), 2u);
  EXPECT_EQ(fake.tools.ran[0].parameters, "-OM=2 -IF=[C:\\v\\a b.mpg] -OF=[C:\\v\\a b.mpg] -exit");
  EXPECT_EQ(fake.tools.ran[1].parameters, "-OM=2 -IF=[C:\\v\\c.mpg] -OF=[C:\\v\\c.mpg] -exit");
  EXPECT_EQ(fake.tools.started.size(), 2u);
  EXPECT_EQ(fake.ui.failures,
            (std::vector<std::string>{"Vidbinder: C:\\v\\b.mpg: kann das Skript C:\\v\\b.mpg.avs "
                                      "nicht schreiben: cannot be written"}));
}

// A sample that cannot be written fails every video of the built-in
// template, but is told once per start: one beep, whatever the videos.
TEST(RunProgram, ASampleThatCannotBeWrittenIsToldOncePerStart) {
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.unwritable.insert("C:\\Tools\\Vidbinder");
  fake.files.folders = {"C:\\Tools\\", "C:\\v\\", "C:\\w\\"};
  for (const char* video : {"C:\\v\\a.mpg", "C:\\v\\b.mkv", "C:\\w\\c.mpg", "C:\\w\\d.ts"})
    fake.files.files[video] = "video";
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\a.mpg"}, {"C:\\v\\b.mkv"}, {"C:\\w"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.failures,
            std::vector<std::string>{
                "Vidbinder: C:\\v\\a.mpg: kann die Mustervorlage C:\\Tools\\Vidbinder nicht "
                "schreiben: cannot be written"});
  EXPECT_EQ(fake.files.written, std::vector<std::string>{"C:\\Tools\\Vidbinder.ini"});
  EXPECT_TRUE(fake.tools.ran.empty());
  EXPECT_TRUE(fake.tools.started.empty());
}

// A start that must wait for its turn says for how many videos: the one
// waiting and those still to come, a folder counted by its videos once it
// has been listed (before that, as one).
TEST(RunProgram, AStartWaitingForItsTurnSaysHowManyVideosItHasLeft) {
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.folders = {"C:\\Tools\\", "C:\\v\\", "C:\\w\\"};
  for (const char* video : {"C:\\v\\a.mpg", "C:\\w\\b.mpg", "C:\\w\\c.mpg", "C:\\v\\d.mpg"})
    fake.files.files[video] = "video";
  fake.turns.busy = true;
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\a.mpg"}, {"C:\\w"}, {"C:\\v\\d.mpg"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(
      fake.ui.progress,
      (std::vector<std::string>{"waiting C:\\v\\a.mpg 3", "C:\\v\\a.mpg", "waiting C:\\w\\b.mpg 3",
                                "C:\\w\\b.mpg", "waiting C:\\w\\c.mpg 2", "C:\\w\\c.mpg",
                                "waiting C:\\v\\d.mpg 1", "C:\\v\\d.mpg", "finished 4"}));
}

// One refused argument among several: the others are processed all the
// same, before and after it; each settings file is read once for all.
TEST(RunProgram, ARefusedArgumentStopsNoOtherAndTheSettingsAreReadOnce) {
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.files["C:\\Tools\\Vidbinder.ini"] = "DGIndex_Param=%1\r\n";
  fake.files.files["C:\\Tools\\Vidbinder.txt"] = "A(\"%1\")\r\nmakeAVIS\r\n";
  FixedStartup startup;
  startup.arguments = {
      {"C:\\v\\a.mpg"}, Argument::Unspelled("C:\\v\\F?.mpg", "C:\\v\\F?.mpg"), {"C:\\v\\c.mpg"}};
  AddVideos(fake, startup.arguments);
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 1);
  EXPECT_EQ(fake.files.written, (std::vector<std::string>{"C:\\v\\a.mpg.avs", "C:\\v\\c.mpg.avs"}));
  EXPECT_EQ(fake.tools.ran.size(), 2u);
  EXPECT_EQ(fake.tools.started.size(), 2u);
  for (const char* file : {"C:\\Tools\\Vidbinder.ini", "C:\\Tools\\Vidbinder.txt"})
    EXPECT_EQ(fake.files.opened[file], 1) << file;
}

// In a folder, what the program had made for a video (its script, and the
// AVI its wrapper writes) is that video's, not a video: a sending of the
// folder again takes the same videos as the first.
TEST(RunProgram, AFolderTakesNoScriptOrAviMadeFromAnotherOfItsFiles) {
  FakeSystem fake;
  fake.files.folders = {"C:\\Tools\\", "C:\\v\\"};
  // Scripts are videos too here, as they have a template of their own.
  fake.files.files["C:\\Tools\\Vidbinder.avs.txt"] = "Import(\"%1\")\r\n";
  for (const char* name :
       {"a.mkv", "a.mkv.avs", "a.mkv.avi", "a.mkv.avi.avi", "a.mkv.avs.avs", "f.mkv", "f.mkv.AVI",
        "b.avi", "c.avs", "c.avs.avi", "movie", "movie.avi", "d.mkv.avi"})
    fake.files.files[std::string("C:\\v\\") + name] = "video";
  FixedStartup startup;
  startup.arguments = {{"C:\\v"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 0);
  std::vector<std::string> scripts;
  for (const std::string& path : fake.files.written)
    if (path.rfind("C:\\v\\", 0) == 0) scripts.push_back(path);
  // Beside b.avi, movie.avi and d.mkv.avi lies no video or script they
  // could have been made from.
  EXPECT_EQ(scripts, (std::vector<std::string>{"C:\\v\\a.mkv.avs", "C:\\v\\b.avi.avs",
                                               "C:\\v\\c.avs.avs", "C:\\v\\d.mkv.avi.avs",
                                               "C:\\v\\f.mkv.avs", "C:\\v\\movie.avi.avs"}));
}

// A video given twice, under one name or two (here a case-folded one), or
// once alone and once in its folder, is processed once.
TEST(RunProgram, AVideoIsProcessedOncePerStart) {
  FakeSystem fake;
  fake.files.folders = {"C:\\Tools\\", "C:\\v\\"};
  fake.files.files["C:\\v\\clip.mkv"] = "video";
  fake.files.files["C:\\v\\CLIP.MKV"] = "video";
  fake.files.same_file["C:\\v\\CLIP.MKV"] = "C:\\v\\clip.mkv";
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\clip.mkv"}, {"C:\\v\\CLIP.MKV"}, {"C:\\v\\clip.mkv"}, {"C:\\v"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 0);
  EXPECT_EQ(fake.tools.started.size(), 1u);
  EXPECT_EQ(fake.files.written,
            (std::vector<std::string>{"C:\\Tools\\Vidbinder", "C:\\v\\clip.mkv.avs"}));
  // Each repeat is logged, by the name it came under (the folder holds
  // both names).
  std::vector<std::string> repeats;
  for (const std::string& line : fake.log.lines)
    if (line.rfind("in diesem Start", 0) == 0) repeats.push_back(line);
  EXPECT_EQ(repeats,
            (std::vector<std::string>{"in diesem Start schon bearbeitet: C:\\v\\CLIP.MKV",
                                      "in diesem Start schon bearbeitet: C:\\v\\clip.mkv",
                                      "in diesem Start schon bearbeitet: C:\\v\\CLIP.MKV",
                                      "in diesem Start schon bearbeitet: C:\\v\\clip.mkv"}));
}

// An argument that is not there, or is neither a file nor a folder, is
// refused before anything is done for it: not even the settings files are
// written when no usable video comes.
TEST(RunProgram, AnArgumentThatIsNoFileOrFolderIsRefusedFirst) {
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.others.insert("C:\\v\\pipe.mkv");
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\nosuch.mkv"}, {"C:\\v\\pipe.mkv"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.failures, (std::vector<std::string>{
                                  "Vidbinder: C:\\v\\nosuch.mkv: Datei oder Ordner nicht gefunden",
                                  "Vidbinder: C:\\v\\pipe.mkv: weder Datei noch Ordner"}));
  EXPECT_TRUE(fake.files.written.empty());
  EXPECT_TRUE(fake.tools.ran.empty());
  EXPECT_TRUE(fake.tools.started.empty());
}

// A folder stands for the video files directly in it, in the byte order of
// their names: those of a common video type and those of a type with a
// template of its own. Nothing is written for the folder itself.
TEST(RunProgram, AFolderStandsForTheVideosInIt) {
  FakeSystem fake;
  fake.files.folders = {"C:\\Tools\\", "C:\\v\\", "C:\\v\\sub\\"};
  for (const char* name : {"b.mkv", "A.MPG", "notes.txt", "x.custom", "y.other", "sub\\c.mkv"})
    fake.files.files[std::string("C:\\v\\") + name] = "video";
  fake.files.files["C:\\Tools\\Vidbinder.custom.txt"] = "C(\"%1\")\r\nmakeAVIS\r\n";
  FixedStartup startup;
  startup.arguments = {{"C:\\v"}};
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 0);
  std::vector<std::string> scripts;
  for (const FakeTools::Started& started : fake.tools.started)
    scripts.push_back(started.parameters);
  EXPECT_EQ(scripts,
            (std::vector<std::string>{"-i \"C:\\v\\A.MPG.avs\" -v \"C:\\v\\A.MPG.avi\"",
                                      "-i \"C:\\v\\b.mkv.avs\" -v \"C:\\v\\b.mkv.avi\"",
                                      "-i \"C:\\v\\x.custom.avs\" -v \"C:\\v\\x.custom.avi\""}));
  EXPECT_EQ(fake.files.files["C:\\v\\x.custom.avs"], "C(\"C:\\v\\x.custom\")\r\n");
  EXPECT_EQ(fake.files.files.count("C:\\v.avs"), 0u);
  EXPECT_EQ(fake.files.files.count("C:\\v\\sub\\c.mkv.avs"), 0u);

  FakeSystem empty;
  empty.files.folders = {"C:\\Tools\\", "C:\\v\\", "C:\\v\\sub\\"};
  empty.files.files["C:\\v\\notes.txt"] = "text";
  startup.arguments = {{"C:\\v\\"}};
  EXPECT_EQ(RunProgram(startup, empty.system), 0);
  EXPECT_EQ(empty.ui.failures,
            std::vector<std::string>{"Vidbinder: C:\\v\\: kein Video im Ordner (nur Dateien direkt "
                                     "darin zählen, keine Unterordner)"});
  EXPECT_TRUE(empty.files.written.empty());
}

// A DVD's menus are passed over, each with its line; the parts of a title
// set, from part 1 on, are one video named after part 1, whose indexer gets
// every part through "%*", taken where the first of them stands; a part met
// again is processed with its title. Where the type's parameters name no
// list, each part is a video of its own, as any file.
TEST(RunProgram, ADvdsMenusArePassedOverAndATitlesPartsAreOneVideo) {
  using Lines = std::vector<std::string>;
  const std::string kList = "MPEG2Source(\"%1.d2v\")\r\nparameters=-i \"%*\" -o \"%1\"\r\n";
  struct Case {
    const char* why;
    std::string vob_template;
    std::vector<Argument> arguments;
    Lines indexer_runs;  // the parameters of each, in order
    Lines scripts;       // the scripts written, in order
    Lines lines;         // the log's lines of the DVD's files
  } cases[] = {
      {"the folder",
       kList,
       {{"C:\\d"}},
       {"-i \"C:\\d\\VTS_01_1.VOB\" \"C:\\d\\VTS_01_2.VOB\" \"C:\\d\\VTS_01_3.VOB\" -o "
        "\"C:\\d\\VTS_01_1.VOB\"",
        "-i \"C:\\d\\VTS_02_1.VOB\" -o \"C:\\d\\VTS_02_1.VOB\""},
       {"C:\\d\\VTS_01_1.VOB.avs", "C:\\d\\VTS_02_1.VOB.avs"},
       {"übergangen, ein DVD-Menü: C:\\d\\VIDEO_TS.VOB",
        "übergangen, ein DVD-Menü: C:\\d\\VTS_01_0.VOB",
        "übergangen, ein DVD-Menü: C:\\d\\VTS_02_0.VOB",
        "ein Video aus 3 Teilen: C:\\d\\VTS_01_1.VOB bis C:\\d\\VTS_01_3.VOB"}},
      {"the parts as arguments in reverse order, a menu among them",
       kList,
       {{"C:\\d\\VTS_01_3.VOB"},
        {"C:\\d\\VTS_01_0.VOB"},
        {"C:\\d\\VTS_01_2.VOB"},
        {"C:\\d\\VTS_01_1.VOB"}},
       {"-i \"C:\\d\\VTS_01_1.VOB\" \"C:\\d\\VTS_01_2.VOB\" \"C:\\d\\VTS_01_3.VOB\" -o "
        "\"C:\\d\\VTS_01_1.VOB\""},
       {"C:\\d\\VTS_01_1.VOB.avs"},
       {"ein Video aus 3 Teilen: C:\\d\\VTS_01_1.VOB bis C:\\d\\VTS_01_3.VOB",
        "übergangen, ein DVD-Menü: C:\\d\\VTS_01_0.VOB"}},
      {"a part alone",
       kList,
       {{"C:\\d\\VTS_01_2.VOB"}},
       {"-i \"C:\\d\\VTS_01_2.VOB\" -o \"C:\\d\\VTS_01_2.VOB\""},
       {"C:\\d\\VTS_01_2.VOB.avs"},
       {}},
      {"the folder, then one of its parts",
       kList,
       {{"C:\\d"}, {"C:\\d\\VTS_01_2.VOB"}},
       {"-i \"C:\\d\\VTS_01_1.VOB\" \"C:\\d\\VTS_01_2.VOB\" \"C:\\d\\VTS_01_3.VOB\" -o "
        "\"C:\\d\\VTS_01_1.VOB\"",
        "-i \"C:\\d\\VTS_02_1.VOB\" -o \"C:\\d\\VTS_02_1.VOB\""},
       {"C:\\d\\VTS_01_1.VOB.avs", "C:\\d\\VTS_02_1.VOB.avs"},
       {"übergangen, ein DVD-Menü: C:\\d\\VIDEO_TS.VOB",
        "übergangen, ein DVD-Menü: C:\\d\\VTS_01_0.VOB",
        "übergangen, ein DVD-Menü: C:\\d\\VTS_02_0.VOB",
        "ein Video aus 3 Teilen: C:\\d\\VTS_01_1.VOB bis C:\\d\\VTS_01_3.VOB",
        "in diesem Start schon bearbeitet: C:\\d\\VTS_01_2.VOB"}},
      {"a gap",
       kList,
       {{"C:\\d\\VTS_01_1.VOB"}, {"C:\\d\\VTS_01_3.VOB"}},
       {"-i \"C:\\d\\VTS_01_1.VOB\" -o \"C:\\d\\VTS_01_1.VOB\"",
        "-i \"C:\\d\\VTS_01_3.VOB\" -o \"C:\\d\\VTS_01_3.VOB\""},
       {"C:\\d\\VTS_01_1.VOB.avs", "C:\\d\\VTS_01_3.VOB.avs"},
       {"eigenes Video: vor C:\\d\\VTS_01_3.VOB fehlt VTS_01_2.VOB"}},
      {"parameters without a list",
       "MPEG2Source(\"%1.d2v\")\r\nparameters=-i \"%1\"\r\n",
       {{"C:\\d\\VTS_01_1.VOB"}, {"C:\\d\\VTS_01_2.VOB"}},
       {"-i \"C:\\d\\VTS_01_1.VOB\"", "-i \"C:\\d\\VTS_01_2.VOB\""},
       {"C:\\d\\VTS_01_1.VOB.avs", "C:\\d\\VTS_01_2.VOB.avs"},
       {"jeder Teil ein eigenes Video, C:\\d\\VTS_01_1.VOB und folgende: die Parameter von "
        "C:\\Tools\\DGIndex.exe nennen keine Teileliste (%* oder %,)"}},
      {"no indexer",
       "MPEG2Source(\"%1.d2v\")\r\nindexer=\r\n",
       {{"C:\\d\\VTS_01_1.VOB"}, {"C:\\d\\VTS_01_2.VOB"}},
       {},
       {"C:\\d\\VTS_01_1.VOB.avs", "C:\\d\\VTS_01_2.VOB.avs"},
       {"jeder Teil ein eigenes Video, C:\\d\\VTS_01_1.VOB und folgende: kein Indexer"}},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.folders = {"C:\\Tools\\", "C:\\d\\"};
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.files.files["C:\\Tools\\Vidbinder.vob.txt"] = c.vob_template;
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB",
                             "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_02_0.VOB", "VTS_02_1.VOB"})
      fake.files.files[std::string("C:\\d\\") + name] = "video";
    FixedStartup startup;
    startup.arguments = c.arguments;
    EXPECT_EQ(RunProgram(startup, fake.system), 0) << c.why;
    EXPECT_EQ(fake.ui.beeps, 0) << c.why;
    Lines runs;
    for (const FakeTools::Ran& ran : fake.tools.ran) runs.push_back(ran.parameters);
    EXPECT_EQ(runs, c.indexer_runs) << c.why;
    Lines scripts;
    for (const std::string& path : fake.files.written)
      if (path.rfind("C:\\d\\", 0) == 0) scripts.push_back(path);
    EXPECT_EQ(scripts, c.scripts) << c.why;
    Lines lines;
    for (const std::string& line : fake.log.lines)
      if (line.find("VOB") != std::string::npos && line.rfind("Skript geschrieben", 0) != 0 &&
          line.rfind("AVI-Wrapper", 0) != 0 && line.rfind("Indexer gestartet", 0) != 0)
        lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.why;
  }

  // A folder of nothing but menus holds no video.
  FakeSystem menus;
  menus.files.folders = {"C:\\Tools\\", "C:\\d\\"};
  menus.files.files["C:\\d\\VIDEO_TS.VOB"] = "menu";
  menus.files.files["C:\\d\\vts_01_0.vob"] = "menu";
  FixedStartup startup;
  startup.arguments = {{"C:\\d"}, {"C:\\d\\VIDEO_TS.VOB"}};
  EXPECT_EQ(RunProgram(startup, menus.system), 0);
  EXPECT_EQ(menus.ui.failures,
            std::vector<std::string>{"Vidbinder: C:\\d: kein Video im Ordner (nur Dateien direkt "
                                     "darin zählen, keine Unterordner)"});
  EXPECT_TRUE(menus.files.written.empty());
}

// The log gets a line for each start and, before each beep, its reason.
TEST(RunProgram, EachStartAndEachBeepsReasonLeaveTheirLineInTheLog) {
  FakeSystem quiet;
  FixedStartup startup;
  RunProgram(startup, quiet.system);
  EXPECT_EQ(Story(quiet.log.lines),
            (std::vector<std::string>{"Start mit 0 Argumenten", "Ende nach <d>: kein Video"}));

  FakeSystem failing;
  failing.files.unwritable.insert("C:\\v\\b.mpg.avs");
  startup.arguments = {{"C:\\v\\a.mpg"}, {"C:\\v\\b.mpg"}};
  AddVideos(failing, startup.arguments);
  RunProgram(startup, failing.system);
  ASSERT_EQ(failing.ui.failures.size(), 1u);
  const std::vector<std::string> steps = {
      "Skript geschrieben: C:\\v\\a.mpg.avs",
      "AVI-Wrapper gestartet: makeAVIS.exe -i \"C:\\v\\a.mpg.avs\" -v \"C:\\v\\a.mpg.avi\""};
  EXPECT_EQ(
      Story(failing.log.lines),
      (std::vector<std::string>{"Start mit 2 Argumenten", steps[0], steps[1],
                                failing.ui.failures[0], "Ende nach <d>: 2 Videos, 1 Fehler"}));

  startup.arguments = {{"C:\\v\\a.mpg"}};
  FakeSystem one;
  AddVideos(one, startup.arguments);
  RunProgram(startup, one.system);
  EXPECT_EQ(Story(one.log.lines),
            (std::vector<std::string>{"Start mit 1 Argument", steps[0], steps[1],
                                      "Ende nach <d>: 1 Video, kein Fehler"}));
}

// The one line that says why a video beeped, for every kind of failure.
TEST(RunProgram, EveryBeepComesWithTheLineThatSaysWhy) {
  struct Case {
    const char* why;
    void (*arrange)(FakeSystem&);
    Argument video;
    const char* line;
  } const cases[] = {
      {"script not written",
       [](FakeSystem& f) { f.files.unwritable.insert("C:\\v\\a.mkv.avs"); },
       {"C:\\v\\a.mkv"},
       "Vidbinder: C:\\v\\a.mkv: kann das Skript C:\\v\\a.mkv.avs nicht schreiben: cannot be "
       "written"},
      {"sample not written",
       [](FakeSystem& f) { f.files.unwritable.insert("C:\\Tools\\Vidbinder"); },
       {"C:\\v\\a.mkv"},
       "Vidbinder: C:\\v\\a.mkv: kann die Mustervorlage C:\\Tools\\Vidbinder nicht schreiben: "
       "cannot be written"},
      // A name the code page cannot spell is named as given (here in
      // UTF-8), never by the look-alike that the code page offers for it.
      {"path refused", [](FakeSystem&) {},
       Argument::Unspelled("C:\\v\\F?.mkv", "C:\\v\\F\xC5\x91.mkv"),
       "Vidbinder: C:\\v\\F\xC5\x91.mkv: Pfad unbrauchbar: der Name hat Zeichen, die die Codepage "
       "nicht kennt, und das Laufwerk führt keinen kurzen 8.3-Namen dafür"},
      {"a video reached through its short name",
       [](FakeSystem& f) { f.files.unwritable.insert("C:\\v\\FCLIP~1.MKV.avs"); },
       Argument::Spelled("C:\\v\\FCLIP~1.MKV", "C:\\v\\F\xC5\x91 clip.mkv"),
       "Vidbinder: C:\\v\\F\xC5\x91 clip.mkv: kann das Skript C:\\v\\FCLIP~1.MKV.avs nicht "
       "schreiben: cannot be written"},
      {"indexer not started",
       [](FakeSystem& f) {
         f.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
         f.tools.unstartable["C:\\Tools\\DGIndex.exe"] = {0, "bad format"};
       },
       {"C:\\v\\a.mkv"},
       "Vidbinder: C:\\v\\a.mkv: kann C:\\Tools\\DGIndex.exe nicht starten: bad format"},
      {"indexer crashed",
       [](FakeSystem& f) {
         f.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
         f.tools.exit_code = static_cast<std::int32_t>(0xC0000005u);
       },
       {"C:\\v\\a.mkv"},
       "Vidbinder: C:\\v\\a.mkv: C:\\Tools\\DGIndex.exe endete mit Exit-Code -1073741819 "
       "(0xC0000005)"},
      {"indexer failed with a last word",
       [](FakeSystem& f) {
         f.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
         f.tools.exit_code = -1;
         f.tools.writes["C:\\Tools\\DGIndex.exe"] = {
             {platform::Stream::kErrors, "Indexing error: no video track\n"}};
       },
       {"C:\\v\\a.mkv"},
       "Vidbinder: C:\\v\\a.mkv: C:\\Tools\\DGIndex.exe endete mit Exit-Code -1 (0xFFFFFFFF): "
       "Indexing error: no video track"},
      {"a success codes line that is no list",
       [](FakeSystem& f) {
         f.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
         f.files.files["C:\\Tools\\Vidbinder.ini"] = "DGIndex_SuccessCodes=0x0;O\r\n";
       },
       {"C:\\v\\a.mkv"},
       "Vidbinder: C:\\v\\a.mkv: die Zeile DGIndex_SuccessCodes=0x0;O in C:\\Tools\\Vidbinder.ini "
       "lässt sich nicht lesen – Codes mit Komma trennen (0, 2)"},
      {"an indexer named with \"=\"",
       [](FakeSystem& f) { f.files.files["C:\\Tools\\Vidbinder.txt"] = "indexer=idx=v2\r\nA\r\n"; },
       {"C:\\v\\a.mkv"},
       "Vidbinder: C:\\v\\a.mkv: die Zeile indexer=idx=v2 in C:\\Tools\\Vidbinder.txt: ein Name "
       "mit \"=\" hat keine Parameterzeile – den Indexer umbenennen"},
      {"wrapper not started for a script",
       [](FakeSystem& f) {
         f.files.files.erase("C:\\Tools\\makeAVIS.exe");
         f.ui.answer_yes = true;
       },
       {"C:\\v\\a.avs"},
       "Vidbinder: C:\\v\\a.avs: kann makeAVIS.exe nicht starten: weder neben Vidbinder noch "
       "registriert oder im PATH"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    c.arrange(fake);
    FixedStartup startup;
    startup.arguments = {c.video};
    AddVideos(fake, startup.arguments);
    EXPECT_EQ(RunProgram(startup, fake.system), 0) << c.why;
    EXPECT_EQ(fake.ui.failures, std::vector<std::string>{c.line}) << c.why;
  }
}

// A video whose name leaves no room for the files named after it (its
// template's index, else its script) within the file system's longest name
// is refused before anything is written for it: no script, no sample, no
// parameter file, no tool run. The name that just fits is processed.
TEST(RunProgram, ANameThatLeavesNoRoomForItsIndexIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* why;
    std::string template_text;  // "" for the built-in template
    std::size_t name_length;    // of the video's file name, ".mkv" included
    const char* refused_for;    // "" where it is processed
  } const cases[] = {
      {"an index that just fits", "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")\r\n", 247, ""},
      {"an index a byte too long", "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")\r\n", 248,
       "die Indexdatei"},
      {"the built-in template's files just fit", "", 251, ""},
      {"the built-in template's files a byte too long", "", 252, "das Skript"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    if (!c.template_text.empty())
      fake.files.files["C:\\Tools\\Vidbinder.mkv.txt"] = c.template_text;
    const std::string name = std::string(c.name_length - 4, 'a') + ".mkv";
    FixedStartup startup;
    startup.arguments = {{"C:\\v\\" + name}};
    AddVideos(fake, startup.arguments);
    EXPECT_EQ(RunProgram(startup, fake.system), 0) << c.why;
    if (!*c.refused_for) {
      EXPECT_EQ(fake.ui.failures, std::vector<std::string>{}) << c.why;
      EXPECT_EQ(fake.tools.ran.size(), 1u) << c.why;
      continue;
    }
    const std::string suffix = c.template_text.empty() ? ".avs" : ".ffindex";
    EXPECT_EQ(fake.ui.failures,
              std::vector<std::string>{"Vidbinder: C:\\v\\" + name + ": der Name ist zu lang für " +
                                       c.refused_for + ": " + name + suffix + " hätte " +
                                       std::to_string(c.name_length + suffix.size()) +
                                       " Zeichen, erlaubt sind 255 – die Datei kürzer benennen"})
        << c.why;
    EXPECT_EQ(fake.files.written, std::vector<std::string>{}) << c.why;
    EXPECT_TRUE(fake.tools.ran.empty()) << c.why;
    EXPECT_TRUE(fake.tools.started.empty()) << c.why;
  }
}

// The start's outcome is given once, at its very end, after every video
// and whether or not anything failed.
TEST(RunProgram, TheUserInterfaceHearsOfTheStartsEndOnce) {
  for (const bool failing : {false, true}) {
    FakeSystem fake;
    FixedStartup startup;
    startup.arguments = {{"C:\\v\\a.mpg"}, {"C:\\v\\b.mpg"}};
    AddVideos(fake, startup.arguments);
    if (failing) fake.files.unwritable.insert("C:\\v\\a.mpg.avs");
    RunProgram(startup, fake.system);
    EXPECT_EQ(fake.ui.progress, std::vector<std::string>{"finished 2"}) << failing;
    EXPECT_EQ(fake.ui.beeps, failing ? 1 : 0);
  }
}

TEST(RunProgram, RefusesAPathThatWouldNotNameTheSameFile) {
  // Quotes and control bytes count only where an argument can hold them.
  struct Case {
    Argument argument;
    PathSyntax paths;
  } cases[] = {
      {Argument::Unspelled("C:\\v\\F?.mkv", "C:\\v\\F?.mkv"),
       kWindowsPaths},  // the code page could not hold the name
      {Argument::Unspelled("/v/clip.mkv", "/v/clip.mkv"), kPosixPaths},
      {{"/v/a\".mkv"}, kPosixPaths},
      {{"/v/a\n.mkv"}, kPosixPaths},
      {{"/v/a\x7f.mkv"}, kPosixPaths},
      {{"/v/a\x01.mkv"}, kPosixPaths},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.rules.paths = c.paths;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    FixedStartup startup;
    startup.arguments = {c.argument};
    AddVideos(fake, startup.arguments);
    EXPECT_EQ(RunProgram(startup, fake.system), 0);
    EXPECT_EQ(fake.ui.beeps, 1) << c.argument.bytes;
    EXPECT_TRUE(fake.files.written.empty()) << c.argument.bytes;
    EXPECT_TRUE(fake.tools.ran.empty());
    EXPECT_TRUE(fake.tools.started.empty());
  }
}

TEST(RunProgram, OnWindowsADelInTheNameIsAnOrdinaryByte) {
  // DEL is a legal byte of a Windows file name, and nothing in the script or
  // on a command line treats it specially.
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\cl\x7Fip.mkv"}};
  AddVideos(fake, startup.arguments);
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 0);
  EXPECT_EQ(fake.files.files.count("C:\\v\\cl\x7Fip.mkv.avs"), 1u);
  ASSERT_EQ(fake.tools.ran.size(), 1u);
  EXPECT_EQ(fake.tools.ran[0].parameters,
            "-OM=2 -IF=[C:\\v\\cl\x7Fip.mkv] -OF=[C:\\v\\cl\x7Fip.mkv] -exit");
}

TEST(RunProgram, WithoutItsOwnFolderItBeepsAndDoesNothing) {
  // An empty path is what the system gives when it cannot say; a path
  // without a separator names no folder. Either way the tools and settings
  // files would come from the current directory.
  for (const char* executable : {"", "Vidbinder.exe", "C:/Tools/Vidbinder.exe"}) {
    FakeSystem fake;
    fake.files.files["DGIndex.exe"] = "exe";
    fake.files.files["Vidbinder.exe"] = "exe";
    FixedStartup startup;
    startup.own_path = executable;
    startup.arguments = {{"C:\\v\\clip.mpg"}};
    AddVideos(fake, startup.arguments);
    EXPECT_EQ(RunProgram(startup, fake.system), 0) << executable;
    EXPECT_EQ(fake.ui.beeps, 1) << executable;
    EXPECT_TRUE(fake.ui.notices.empty()) << executable;
    EXPECT_TRUE(fake.files.written.empty()) << executable;
    EXPECT_TRUE(fake.tools.ran.empty()) << executable;
    EXPECT_TRUE(fake.tools.started.empty()) << executable;
  }
}

TEST(RunProgram, FindsItsFolderByTheCodePagesCharacters) {
  // Renamed to the character 0x95 0x5C under code page 932: its folder is
  // C:\Tools\, where the indexer and the settings files lie.
  FakeSystem fake;
  fake.rules.lead_bytes = ShiftJisLeadBytes();
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  FixedStartup startup;
  startup.own_path = "C:\\Tools\\\x95\\.exe";
  startup.arguments = {{"C:\\v\\clip.mpg"}};
  AddVideos(fake, startup.arguments);
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 0);
  EXPECT_EQ(fake.files.files.count("C:\\Tools\\\x95\\.ini"), 1u);
  EXPECT_EQ(fake.files.files.count("C:\\Tools\\\x95\\"), 1u) << "the sample";
  ASSERT_EQ(fake.tools.ran.size(), 1u);
  EXPECT_EQ(fake.tools.ran[0].program, "C:\\Tools\\DGIndex.exe");
  ASSERT_EQ(fake.tools.started.size(), 1u);
  EXPECT_EQ(fake.tools.started[0].directory, "C:\\Tools\\");
}

TEST(RunProgram, AnyFailureFromTheJobIsOneBeepAndExitCodeZero) {
  FakeSystem fake;
  fake.files.unwritable.insert("C:\\v\\clip.mkv.avs");
  FixedStartup startup;
  startup.arguments = {{"C:\\v\\clip.mkv"}};
  AddVideos(fake, startup.arguments);
  EXPECT_EQ(RunProgram(startup, fake.system), 0);
  EXPECT_EQ(fake.ui.beeps, 1);
  EXPECT_TRUE(fake.ui.notices.empty());

  ExhaustedFileSystem exhausted;
  ScriptedUserInterface ui;
  FakeTools tools(exhausted);
  const TextRules rules = WindowsLikeRules();
  RecordingEventLog log;
  RecordingTurns turns;
  KeptIndexes kept(exhausted, log, std::nullopt);
  System system{exhausted, tools, ui, rules, log, turns, kept};
  startup.arguments = {{"C:\\v\\clip.mkv"}, {"C:\\v\\other.mkv"}};
  exhausted.files["C:\\v\\clip.mkv"] = exhausted.files["C:\\v\\other.mkv"] = "video";
  EXPECT_EQ(RunProgram(startup, system), 0);
  EXPECT_EQ(ui.failures, (std::vector<std::string>{
                             "Vidbinder: C:\\v\\clip.mkv: Fehler im Programm: std::bad_alloc",
                             "Vidbinder: C:\\v\\other.mkv: Fehler im Programm: std::bad_alloc"}))
      << "one beep for each video whose settings could not be read";
}

}  // namespace
