// End to end: a DVD's VIDEO_TS folder with the ready templates for a title
// set. Its menus are passed over, and the parts of each title are one
// video, named after its first part, whose indexer gets every part in
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/support/log_lines.h"

#ifndef VIDBINDER_E2E_WINDOWS_TEMPLATES
#error "VIDBINDER_E2E_WINDOWS_TEMPLATES must name the Windows ready templates"
#endif

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

// The files of a DVD's VIDEO_TS folder: the disc's menu and its
// information file, title set 1 of three parts and title set 2 of one,
// each with its menu.
const Words kDisc{"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB",
                  "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_02_0.VOB", "VTS_02_1.VOB"};

// A ready Windows template, by its path in the templates folder
// ("DGIndexNV/Vidbinder.vob.txt").
std::string ReadyTemplate(const Harness& h, const std::string& name) {
  std::string path = VIDBINDER_E2E_WINDOWS_TEMPLATES "/" + name;
  const std::optional<std::string> bytes = h.ReadFile(path);
  if (!bytes) throw std::runtime_error("no ready template " + path);
  return *bytes;
}

// A folder VIDEO_TS in the video folder holding names (each a few bytes);
// its path with its final separator.
std::string DiscFolder(const Harness& h, const Words& names) {
  const std::string folder = h.VideoDir() + "VIDEO_TS";
  h.MakeDir(folder);
  for (const std::string& name : names)
    h.WriteFile(folder + h.VideoDir().back() + name, kVideoBytes);
  return folder + h.VideoDir().back();
}

// The log's lines about a DVD's files: the menus passed over, the titles,
// the parts that stay apart, and what was already processed.
Words DiscLines(const Harness& h) {
  Words lines;
  for (const test_files::LogLine& line :
       test_files::LogLinesOf(h.ReadFile(h.LogPath()).value_or(""))
           .value_or(std::vector<test_files::LogLine>{}))
    for (const char* start : {"übergangen", "ein Video aus", "eigenes Video", "jeder Teil",
                              "in diesem Start schon bearbeitet"})
      if (line.text.rfind(start, 0) == 0) lines.push_back(line.text);
  return lines;
}

// The runs of the wrapper, in the order of their arguments (started, not
// waited for: in any order).
Runs SortedRunsOf(const Harness& h, const std::string& tool) {
  Runs runs = h.RunsOf(tool);
  std::sort(runs.begin(), runs.end(),
            [](const ToolRun& a, const ToolRun& b) { return a.arguments < b.arguments; });
  return runs;
}

// The ready templates over a VIDEO_TS folder sent whole: two scripts, one
// per title, each byte for byte its template filled with its first part;
// the three parts of title set 1 handed to the indexer as one list in
// order, title set 2's one part alone; the three menus passed over, each
// with its line; the ready parameter file's line for the indexer unused.
TEST(EndToEndTitleSets, AVideoTsFolderGivesOneScriptPerTitleWhoseIndexerGetsEveryPart) {
  const struct Case {
    const char* ready;  // the template, in the ready templates' folder
    const char* indexer;
    const char* script;  // its one line, "%1" for the first part
    // The indexer's words for these parts.
    Words (*words)(const Words& parts);
    // The index it writes, as the ready parameter file's index line names
    // it: its name after the first part's.
    IndexWrite index;
    const char* index_name;
  } cases[] = {
      {"Vidbinder.vob.txt",
       "DGIndex.exe",
       "MPEG2Source(\"%1.d2v\")",
       [](const Words& parts) {
         Words words{"-om", "2", "-i"};
         words.insert(words.end(), parts.begin(), parts.end());
         words.insert(words.end(), {"-o", parts[0], "-exit"});
         return words;
       },
       {"-o", ".d2v", "DGIndexProjectFile16\r\n"},
       ".d2v"},
      {"DGIndexNV/Vidbinder.vob.txt",
       "DGIndexNV.exe",
       "DGSource(\"%1.dgi\")",
       [](const Words& parts) {
         std::string list;
         for (const std::string& part : parts) list += (list.empty() ? "" : ",") + part;
         return Words{"-i", list, "-o", parts[0] + ".dgi", "-e"};
       },
       {"-o", "", "DGIndexNV\r\n"},
       ".dgi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ready);
    Harness h;
    const std::string indexer = h.ProgramDir() + c.indexer;
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    h.AddIndexingTool(indexer, {}, c.index);
    h.AddTool(wrapper);
    h.WriteFile(h.SettingsBase() + ".vob.txt", ReadyTemplate(h, c.ready));
    h.WriteFile(h.SettingsBase() + ".ini", ReadyTemplate(h, "Vidbinder.ini"));
    const std::string disc = DiscFolder(h, kDisc);
    const Words title{disc + "VTS_01_1.VOB", disc + "VTS_01_2.VOB", disc + "VTS_01_3.VOB"};
    const std::string single = disc + "VTS_02_1.VOB";
    const Tree before = TreeOf(h);

    const ProgramRun run = h.Run({disc.substr(0, disc.size() - 1)});
    EXPECT_TRUE(EndedWithBeeps(run, 0));
    EXPECT_EQ(ProgramLines(run), Words{});
    EXPECT_TRUE(SameTree(
        TreeOf(h),
        Changed(before, {{title[0] + ".avs", FileEntry(Filled(c.script, title[0]) + "\r\n")},
                         {title[0] + c.index_name, FileEntry(c.index.bytes)},
                         {single + ".avs", FileEntry(Filled(c.script, single) + "\r\n")},
                         {single + c.index_name, FileEntry(c.index.bytes)}})));
    EXPECT_EQ(h.RunsOf(indexer),
              Runs({{c.words(title), h.VideoDir()}, {c.words({single}), h.VideoDir()}}));
    EXPECT_EQ(SortedRunsOf(h, wrapper), Runs({{WrapperArguments(title[0]), h.ProgramDir()},
                                              {WrapperArguments(single), h.ProgramDir()}}));
    EXPECT_EQ(DiscLines(h), Words({"übergangen, ein DVD-Menü: " + disc + "VIDEO_TS.VOB",
                                   "übergangen, ein DVD-Menü: " + disc + "VTS_01_0.VOB",
                                   "übergangen, ein DVD-Menü: " + disc + "VTS_02_0.VOB",
                                   "ein Video aus 3 Teilen: " + title[0] + " bis " + title[2]}));
  }
}

// The same folder otherwise: the names in small letters, a gap in the
// numbering, the parts given one by one, a part or a menu alone, the folder
// and one of its parts, and a template whose parameters name no list.
TEST(EndToEndTitleSets, TitlesAmongOtherNamesArgumentsAndParameters) {
  const struct Case {
    const char* why;
    Words names;              // in VIDEO_TS; the disc's where none
    Words arguments;          // in VIDEO_TS ("" the folder itself)
    std::string vob;          // the template, "" the ready one for DGIndex
    std::vector<Words> runs;  // the parts of each DGIndex run, in VIDEO_TS
    Words scripts;            // the scripts made, named after their video
    Words lines;              // the log's lines of the DVD's files, "@" for VIDEO_TS
  } cases[] = {
      {"small letters",
       {"video_ts.vob", "vts_01_0.vob", "vts_01_1.vob", "vts_01_2.vob"},
       {""},
       "",
       {{"vts_01_1.vob", "vts_01_2.vob"}},
       {"vts_01_1.vob"},
       {"übergangen, ein DVD-Menü: @video_ts.vob", "übergangen, ein DVD-Menü: @vts_01_0.vob",
        "ein Video aus 2 Teilen: @vts_01_1.vob bis @vts_01_2.vob"}},
      {"a gap: the part after it is a video of its own",
       {"VTS_03_1.VOB", "VTS_03_3.VOB"},
       {""},
       "",
       {{"VTS_03_1.VOB"}, {"VTS_03_3.VOB"}},
       {"VTS_03_1.VOB", "VTS_03_3.VOB"},
       {"eigenes Video: vor @VTS_03_3.VOB fehlt VTS_03_2.VOB"}},
      {"the parts given in reverse: one video, its parts in order",
       {},
       {"VTS_01_3.VOB", "VTS_01_2.VOB", "VTS_01_1.VOB"},
       "",
       {{"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"}},
       {"VTS_01_1.VOB"},
       {"ein Video aus 3 Teilen: @VTS_01_1.VOB bis @VTS_01_3.VOB"}},
      {"a part alone is a video of its own",
       {},
       {"VTS_01_2.VOB"},
       "",
       {{"VTS_01_2.VOB"}},
       {"VTS_01_2.VOB"},
       {}},
      {"a menu alone is passed over",
       {},
       {"VTS_01_0.VOB"},
       "",
       {},
       {},
       {"übergangen, ein DVD-Menü: @VTS_01_0.VOB"}},
      {"the folder and one of its parts: the part goes with its title",
       {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"},
       {"", "VTS_01_2.VOB"},
       "",
       {{"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"}},
       {"VTS_01_1.VOB"},
       {"ein Video aus 3 Teilen: @VTS_01_1.VOB bis @VTS_01_3.VOB",
        "in diesem Start schon bearbeitet: @VTS_01_2.VOB"}},
      {"parameters without a list: each part a video of its own, the menus passed over",
       {},
       {""},
       "MPEG2Source(\"%1.d2v\")\r\nindexer=DGIndex.exe\r\nmakeAVIS\r\n",
       {{"VTS_01_1.VOB"}, {"VTS_01_2.VOB"}, {"VTS_01_3.VOB"}, {"VTS_02_1.VOB"}},
       {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_02_1.VOB"},
       {"übergangen, ein DVD-Menü: @VIDEO_TS.VOB", "übergangen, ein DVD-Menü: @VTS_01_0.VOB",
        "übergangen, ein DVD-Menü: @VTS_02_0.VOB",
        "jeder Teil ein eigenes Video, @VTS_01_1.VOB und folgende: die Parameter von $ nennen "
        "keine Teileliste (%* oder %,)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGIndex.exe";
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    h.AddTool(indexer);
    h.AddTool(wrapper);
    h.WriteFile(h.SettingsBase() + ".vob.txt",
                c.vob.empty() ? ReadyTemplate(h, "Vidbinder.vob.txt") : c.vob);
    const std::string disc = DiscFolder(h, c.names.empty() ? kDisc : c.names);
    auto in_disc = [&](const std::string& name) {
      return name.empty() ? disc.substr(0, disc.size() - 1) : disc + name;
    };
    Words arguments;
    for (const std::string& name : c.arguments) arguments.push_back(in_disc(name));
    const Tree before = TreeOf(h);

    const ProgramRun run = h.Run(arguments);
    EXPECT_TRUE(EndedWithBeeps(run, 0));
    EXPECT_EQ(ProgramLines(run), Words{});
    Runs runs, wrapped;
    for (const Words& parts : c.runs) {
      // The ready template's own line, else the built-in parameters.
      Words words = Mpeg2IndexerArguments(in_disc(parts[0]));
      if (c.vob.empty()) {
        words = {"-om", "2", "-i"};
        for (const std::string& part : parts) words.push_back(in_disc(part));
        words.insert(words.end(), {"-o", in_disc(parts[0]), "-exit"});
      }
      runs.push_back({words, h.VideoDir()});
    }
    EXPECT_EQ(h.RunsOf(indexer), runs);
    Tree changes;
    for (const std::string& name : c.scripts) {
      changes[in_disc(name) + ".avs"] = FileEntry("MPEG2Source(\"" + in_disc(name) + ".d2v\")\r\n");
      wrapped.push_back({WrapperArguments(in_disc(name)), h.ProgramDir()});
    }
    // Made for the indexer's success codes.
    if (!c.runs.empty()) changes[h.SettingsBase() + ".ini"] = FileEntry(kDefaultParameterFile);
    EXPECT_TRUE(SameTree(TreeOf(h), Changed(before, changes)));
    std::sort(wrapped.begin(), wrapped.end(),
              [](const ToolRun& a, const ToolRun& b) { return a.arguments < b.arguments; });
    EXPECT_EQ(SortedRunsOf(h, wrapper), wrapped);
    Words lines;
    for (std::string line : c.lines) {
      for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, disc);
      for (std::size_t at; (at = line.find('$')) != std::string::npos;)
        line.replace(at, 1, indexer);
      lines.push_back(line);
    }
    EXPECT_EQ(DiscLines(h), lines);
  }
}

}  // namespace
}  // namespace e2e
