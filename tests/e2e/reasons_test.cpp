// End to end: every beep comes with one line that says why, naming the
// video and what failed: "<program>: <video>: <what failed>[: <reason>]".
// Where the reason is the system's own text (strerror, a Windows message)
// only its presence is checked, so the table holds on every system.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

// What a row expects of the line after "<program>: <video>: ".
struct Line {
  std::string text;
  bool system_reason;  // a reason of the system's own follows text
};

TEST(EndToEndReasons, EachKindOfFailureBeepsOnceWithItsLine) {
  if (!Harness::ReasonsObservable()) GTEST_SKIP() << "the program's lines cannot be seen here";
  struct Case {
    const char* kind;
    std::string video_name;
    bool answer_yes;
    // Arranges the failure; "" when it was arranged, else why it cannot be.
    std::function<std::string(Harness&, const UsualTools&, const std::string& video)> arrange;
    std::function<Line(const Harness&, const UsualTools&, const std::string& video)> line;
    bool settings_written;  // the parameter file and the sample are written first
    bool script_written, indexed;
  } cases[] = {
      {"script not written: a folder in its place", "clip.mkv", false,
       [](Harness& h, const UsualTools&, const std::string& video) {
         h.MakeDir(video + ".avs");
         return std::string();
       },
       [](const Harness&, const UsualTools&, const std::string& video) {
         return Line{"kann das Skript " + video + ".avs nicht schreiben: ", true};
       },
       true, false, false},
      {"sample not written: a read-only program folder", "clip.mkv", false,
       [](Harness& h, const UsualTools&, const std::string&) {
         return h.MakeFolderReadOnly(h.ProgramDir())
                    ? std::string()
                    : std::string("no folder can be made unwritable here");
       },
       [](const Harness& h, const UsualTools&, const std::string&) {
         return Line{"kann die Mustervorlage " + h.SamplePath() + " nicht schreiben: ", true};
       },
       false, false, false},
      {"path refused: a double quote", "a\"b.mkv", false,
       [](Harness&, const UsualTools&, const std::string&) {
         return Harness::ArgumentsMayHoldQuotesAndControlBytes()
                    ? std::string()
                    : std::string("no argument can hold a double quote here");
       },
       [](const Harness&, const UsualTools&, const std::string&) {
         return Line{"Pfad unbrauchbar: er enthält ein Anführungszeichen oder ein Steuerzeichen",
                     false};
       },
       false, false, false},
      {"indexer not started: no program", "clip.mkv", false,
       [](Harness& h, const UsualTools& tools, const std::string&) {
         h.AddBrokenTool(tools.indexer);
         return std::string();
       },
       [](const Harness&, const UsualTools& tools, const std::string&) {
         return Line{"kann " + tools.indexer + " nicht starten: ", true};
       },
       true, true, false},
      {"indexer crashed", "clip.mkv", false,
       [](Harness& h, const UsualTools& tools, const std::string&) {
         ToolEnding crash;
         crash.crashes = true;
         h.AddTool(tools.indexer, crash);
         return std::string();
       },
       [](const Harness&, const UsualTools& tools, const std::string&) {
         // POSIX: the signal and the system's name of it; Windows: the exit
         // code of the exception that ended it, in decimal and hex.
         if (Harness::CrashesAreSignals())
           return Line{tools.indexer + " wurde durch Signal 11 beendet (", true};
         return Line{tools.indexer + " endete mit Exit-Code ", true};
       },
       true, true, true},
      {"wrapper not started for a script", "film.avs", true,
       [](Harness&, const UsualTools& tools, const std::string&) {
         std::remove(tools.wrapper.c_str());
         return std::string();
       },
       [](const Harness&, const UsualTools&, const std::string&) {
         return Line{"kann makeAVIS.exe nicht starten: ", true};
       },
       true, false, false},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.VideoDir() + c.video_name;
    const std::string cannot = c.arrange(h, tools, video);
    if (!cannot.empty()) {
      std::cout << "skipped, " << c.kind << ": " << cannot << "\n";
      continue;
    }
    h.AddVideo(c.video_name);
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video}, c.answer_yes);
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.kind;
    EXPECT_EQ(run.reasons.size(), 1u) << c.kind;
    const Line line = c.line(h, tools, video);
    const std::string prefix = ProgramName() + ": " + video + ": " + line.text;
    for (const std::string& reason : run.reasons) {
      if (line.system_reason) {
        EXPECT_TRUE(LineWithSystemReason(reason, prefix)) << c.kind;
      } else {
        EXPECT_EQ(reason, prefix) << c.kind;
      }
    }
    Tree written;
    if (c.settings_written) {
      written[h.SettingsBase() + ".ini"] = FileEntry(kDefaultParameterFile);
      written[h.SamplePath()] = FileEntry(SampleFile(kAvcSourceLine));
    }
    if (c.script_written) written[video + ".avs"] = FileEntry(BuiltInScript(video, kAvcSourceLine));
    EXPECT_TRUE(SameTree(TreeOf(h), Changed(before, written))) << c.kind;
    if (c.indexed) {
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}))
          << c.kind;
    } else if (!c.script_written) {
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.kind;
    }
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.kind;
  }
}

}  // namespace
}  // namespace e2e
