// End to end: an indexer whose parameter file names its index. A run that
// ends with success but writes no index fails; an index a run wrote is kept
// in the record beside the log, and a second send of the video, while the
// video, its index, the indexer and the parameters are as they were, runs
// no indexer and takes no turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <set>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/support/log_lines.h"

namespace e2e {
namespace {

// DGAVCIndex writes the file its "-o" names.
const IndexWrite kAvcIndex{"-o", "", "DGAVCIndexFile\r\n"};

const std::string kIndexedParameterFile = CrLfLines({
    "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e",
    "DGAVCIndex_Index=%1.dga",
});

// The built-in template's AVC indexer with its index line, writing its
// index as the real tool does, and the AVI wrapper.
struct IndexingTools {
  explicit IndexingTools(Harness& h, ToolEnding ending = {}, const IndexWrite& writes = kAvcIndex)
      : indexer(h.ProgramDir() + "DGAVCIndex.exe"), wrapper(h.ProgramDir() + "makeAVIS.exe") {
    h.WriteFile(h.SettingsBase() + ".ini", kIndexedParameterFile);
    h.AddIndexingTool(indexer, ending, writes);
    h.AddTool(wrapper);
  }
  std::string indexer, wrapper;
};

// The texts of the log's lines so far, each line read on its own, so that
// one line that reads as none (twenty starts appending at once under Wine)
// hides no other: the whole log's form is the log's own rows' concern.
Words LogTexts(const Harness& h) {
  Words texts;
  const std::string log = h.ReadFile(h.LogPath()).value_or("");
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::optional<std::vector<test_files::LogLine>> line =
        test_files::LogLinesOf(std::string_view(log).substr(at, end + 1 - at));
    if (line && line->size() == 1) texts.push_back(line->front().text);
  }
  return texts;
}

// How many lines of the log begin with text.
std::ptrdiff_t LinesBeginning(const Harness& h, const std::string& text) {
  const Words texts = LogTexts(h);
  return std::count_if(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.compare(0, text.size(), text) == 0; });
}

std::string FreshLine(const std::string& video) {
  return "Index noch frisch, nicht neu indexiert: " + video + ".dga";
}

// A send of video that ran the indexer once on it, started the wrapper and
// did not beep.
void ExpectIndexed(const Harness& h, const IndexingTools& tools, const ProgramRun& run,
                   const std::string& video, const std::string& why) {
  EXPECT_TRUE(EndedWithBeeps(run, 0)) << why;
  EXPECT_EQ(h.RunsOf(tools.indexer),
            std::vector<ToolRun>({{AvcIndexerArguments(video), h.VideoDir()}}))
      << why;
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(video), h.ProgramDir()}}))
      << why;
  EXPECT_EQ(h.ReadFile(video + ".dga"), kAvcIndex.bytes) << why;
}

// A send of video that wrote its script, ran no indexer and started the
// wrapper, with the log's line for it.
void ExpectSkipped(Harness& h, const IndexingTools& tools, const std::string& video,
                   const std::string& why) {
  const std::ptrdiff_t fresh = LinesBeginning(h, FreshLine(video));
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 0)) << why;
  EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{}) << why;
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(video), h.ProgramDir()}}))
      << why;
  EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << why;
  EXPECT_EQ(LinesBeginning(h, FreshLine(video)), fresh + 1) << why;
}

TEST(EndToEndKeptIndexes, ASecondSendRunsNoIndexerReadsNoVideoAndTakesNoTurn) {
  Harness h;
  const IndexingTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  h.WriteFile(video, std::string(std::size_t{16} << 20, 'v'));
  ExpectIndexed(h, tools, h.Run({video}), video, "first send");
  const std::optional<std::string> record = h.ReadFile(h.KeptIndexesPath());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->rfind("vidbinder kept indexes 1\nentry\t1\t", 0), 0u) << *record;

  // The script is written anew: a second send usually follows a change of
  // the template.
  h.WriteFile(video + ".avs", "old");
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{});
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(video), h.ProgramDir()}}));
  EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine));
  EXPECT_EQ(LinesBeginning(h, FreshLine(video)), 1);
  EXPECT_EQ(LinesBeginning(h, "waits for its turn"), 0);
  if (run.bytes_read >= 0) {
    EXPECT_LT(run.bytes_read, 16 << 20) << "the video was read";
  }
  EXPECT_EQ(h.ReadFile(h.KeptIndexesPath()), record) << "a skip writes no record";
  ExpectSkipped(h, tools, video, "third send");
}

// Each change, made after a first send, makes the second send index again
// and say why; the entry it then keeps makes the third send a skip.
TEST(EndToEndKeptIndexes, WhatChangedMakesTheNextSendIndexAgainAndSaysWhy) {
  struct Case {
    std::string name;
    std::function<void(Harness&, const IndexingTools&, const std::string& video)> change;
    std::string reason;  // the beginning of the log's line
  };
  const std::vector<Case> cases = {
      {"video touched", [](Harness& h, const IndexingTools&, const std::string& v) { h.Touch(v); },
       "wird neu indexiert, seit dem letzten Lauf geändert: das Video (Änderungszeit)"},
      {"video replaced keeping its times",
       [](Harness& h, const IndexingTools&, const std::string& v) {
         h.ReplaceKeepingTimes(v, kVideoBytes);
       },
       "wird neu indexiert, seit dem letzten Lauf geändert: das Video ("},
      {"index removed",
       [](Harness&, const IndexingTools&, const std::string& v) {
         std::filesystem::remove(std::filesystem::path(v + ".dga"));
       },
       "wird neu indexiert: @.dga fehlt"},
      {"index touched",
       [](Harness& h, const IndexingTools&, const std::string& v) { h.Touch(v + ".dga"); },
       "wird neu indexiert, seit dem letzten Lauf geändert: der Index"},
      {"index replaced keeping its times",
       [](Harness& h, const IndexingTools&, const std::string& v) {
         h.ReplaceKeepingTimes(v + ".dga", kAvcIndex.bytes);
       },
       "wird neu indexiert, seit dem letzten Lauf geändert: der Index"},
      {"indexer updated",
       [](Harness& h, const IndexingTools& tools, const std::string&) { h.Touch(tools.indexer); },
       "wird neu indexiert, seit dem letzten Lauf geändert: der Indexer"},
      {"another parameter line",
       [](Harness& h, const IndexingTools&, const std::string&) {
         h.WriteFile(
             h.SettingsBase() + ".ini",
             CrLfLines({"DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -e", "DGAVCIndex_Index=%1.dga"}));
       },
       "wird neu indexiert, seit dem letzten Lauf geändert: die Parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const IndexingTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    ExpectIndexed(h, tools, h.Run({video}), video, "first send");
    c.change(h, tools, video);
    std::string reason = c.reason;
    if (reason.find('@') != std::string::npos) reason.replace(reason.find('@'), 1, video);
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0));
    EXPECT_EQ(h.RunsOf(tools.indexer).size(), 1u);
    EXPECT_EQ(h.RunsOf(tools.wrapper).size(), 1u);
    EXPECT_EQ(LinesBeginning(h, reason), 1) << reason;
    ExpectSkipped(h, tools, video, "third send");
  }
}

// An index this start did not see written is never kept: after a crash
// that left an index, after a start killed while its indexer ran.
TEST(EndToEndKeptIndexes, ARunThatFailedOrWasCutOffKeepsNothing) {
  ToolEnding crash;
  crash.crashes = true;
  {
    SCOPED_TRACE("the indexer writes its index, then crashes");
    Harness h;
    const IndexingTools tools(h, crash);
    const std::string video = h.AddVideo("clip.mkv");
    for (const char* send : {"first send", "second send"}) {
      const ProgramRun run = h.Run({video});
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << send;
      EXPECT_EQ(h.RunsOf(tools.indexer).size(), 1u) << send;
      EXPECT_EQ(h.RunsOf(tools.wrapper), std::vector<ToolRun>{}) << send;
      EXPECT_EQ(h.ReadFile(video + ".dga"), kAvcIndex.bytes) << send;
    }
    EXPECT_EQ(h.ReadFile(h.KeptIndexesPath()), std::nullopt);
  }
  {
    SCOPED_TRACE("an entry kept, the index removed, then a run that crashes");
    Harness h;
    IndexingTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    ExpectIndexed(h, tools, h.Run({video}), video, "first send");
    std::filesystem::remove(std::filesystem::path(video + ".dga"));
    // A stand-in of its own name that crashes, and another indexer for the
    // entry, which must now match nothing.
    h.AddIndexingTool(tools.indexer, crash, kAvcIndex);
    const std::optional<std::string> record = h.ReadFile(h.KeptIndexesPath());
    for (const char* send : {"second send", "third send"}) {
      EXPECT_TRUE(EndedWithBeeps(h.Run({video}), 1)) << send;
      EXPECT_EQ(h.RunsOf(tools.indexer).size(), 1u) << send;
      EXPECT_EQ(h.ReadFile(h.KeptIndexesPath()), record) << send;
    }
  }
  if (Harness::RunsAtOnceAvailable()) {
    SCOPED_TRACE("the start killed while its indexer runs, which then writes its index");
    Harness h;
    ToolEnding slow;
    slow.hold_ms = 500;
    const IndexingTools tools(h, slow);
    const std::string video = h.AddVideo("clip.mkv");
    Start killed{{video}};
    killed.killed_once_run_of = tools.indexer;
    EXPECT_FALSE(h.RunStarts({killed})[0].ended);
    EXPECT_EQ(h.ReadFile(video + ".dga"), kAvcIndex.bytes);
    EXPECT_EQ(h.ReadFile(h.KeptIndexesPath()), std::nullopt);
    ExpectIndexed(h, tools, h.Run({video}), video, "the next send");
  }
}

// A run whose exit code says success but that left no index it wrote:
// one beep, the reason naming the index, no wrapper, nothing kept.
TEST(EndToEndKeptIndexes, ARunThatWritesNoIndexFailsNamingIt) {
  struct Case {
    std::string name;
    std::optional<IndexWrite> writes;    // nullopt: the stand-in writes nothing
    std::optional<std::string> earlier;  // an index there before the run
    std::string fault;                   // "" where the run wrote it
  };
  const std::vector<Case> cases = {
      {"nothing written", std::nullopt, std::nullopt, " fehlt"},
      {"an empty index", IndexWrite{"-o", "", ""}, std::nullopt, " ist leer"},
      {"an earlier index left as it was", std::nullopt, "old index\r\n",
       " ist noch wie vor dem Lauf"},
      // Its times moved: neither its size nor its bytes tell.
      {"an earlier index rewritten with the same bytes", kAvcIndex, kAvcIndex.bytes, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    h.WriteFile(h.SettingsBase() + ".ini", kIndexedParameterFile);
    if (c.writes)
      h.AddIndexingTool(indexer, {}, *c.writes);
    else
      h.AddTool(indexer);
    h.AddTool(wrapper);
    const std::string video = h.AddVideo("clip.mkv");
    if (c.earlier) h.WriteFile(video + ".dga", *c.earlier);
    const ProgramRun run = h.Run({video});
    EXPECT_EQ(h.RunsOf(indexer).size(), 1u);
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine));
    if (c.fault.empty()) {
      EXPECT_TRUE(EndedWithBeeps(run, 0));
      EXPECT_EQ(h.RunsOf(wrapper).size(), 1u);
      continue;
    }
    EXPECT_TRUE(EndedWithBeeps(run, 1));
    EXPECT_EQ(h.RunsOf(wrapper), std::vector<ToolRun>{});
    const std::string what =
        indexer + " endete mit Exit-Code 0 (0x00000000), schrieb aber keinen Index: " + video +
        ".dga" + c.fault;
    const std::string reason = ProgramName() + ": " + video + ": " + what;
    // Whole in the log; where it is shown, the shown line is all of it or,
    // where a trace cuts long lines (Wine's), its start.
    if (Harness::ReasonsObservable()) {
      const Words shown = ProgramLines(run);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(reason.compare(0, shown[0].size(), shown[0]), 0) << shown[0];
    }
    EXPECT_EQ(LinesBeginning(h, reason), 1);
    EXPECT_EQ(h.ReadFile(h.KeptIndexesPath()), std::nullopt);
  }
}

// An index line that cannot name a video's index fails each video of its
// indexer before anything runs, quoting the line.
TEST(EndToEndKeptIndexes, AnIndexLineThatNamesNoIndexFailsTheVideoWithItsQuote) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DGAVCIndex_Index=x.dga", " nennt keinen vollen Pfad (mit %1 beginnen): "},
      {"DGAVCIndex_Index=%1", " nennt das Video oder sein Skript, nicht seinen Index: "},
      {"dgavcindex_index=%1.AVS", " nennt das Video oder sein Skript, nicht seinen Index: "},
  };
  for (const auto& [line, what] : cases) {
    SCOPED_TRACE(line);
    Harness h;
    const UsualTools tools(h);
    const std::string ini = h.SettingsBase() + ".ini";
    h.WriteFile(ini, kDefaultParameterFile + line + "\r\n");
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1));
    if (Harness::ReasonsObservable()) {
      EXPECT_EQ(ProgramLines(run),
                Words{ProgramName() + ": " + video + ": die Indexzeile in " + ini + what + line});
    }
    EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{});
    EXPECT_EQ(h.RunsOf(tools.wrapper), std::vector<ToolRun>{});
  }
}

// Whatever damage the record shows, a send indexes as if there were none,
// says so once, and leaves a record that serves the next send.
TEST(EndToEndKeptIndexes, ADamagedRecordIsIgnoredWithALineAndMadeWholeAgain) {
  struct Case {
    std::string name;
    std::function<bool(Harness&, const std::string& record)> damage;  // false: not here
    std::string what;
    bool whole_after = true;
  };
  const auto written = [](std::function<std::string(const std::string&)> bytes) {
    return [bytes](Harness& h, const std::string& record) {
      h.WriteFile(record, bytes(h.ReadFile(record).value()));
      return true;
    };
  };
  const std::vector<Case> cases = {
      {"garbage", written([](const std::string&) { return std::string("garbage\n"); }),
       "sie beginnt nicht mit ihrer Kopfzeile"},
      {"another version", written([](const std::string&) {
         return std::string("vidbinder kept indexes 2\nend\t0\n");
       }),
       "sie stammt von einer anderen Version (2)"},
      {"cut in its last entry",
       written([](const std::string& was) { return was.substr(0, was.size() - 20); }),
       "ihre Schlusszeile fehlt oder ist falsch"},
      {"an escape that is none", written([](const std::string& was) {
         std::string bytes = was;
         bytes.replace(bytes.find("clip"), 4, "c%G1");
         return bytes;
       }),
       "Zeile 2 ist nicht lesbar"},
      {"larger than 1 MiB",
       written([](const std::string& was) { return was + std::string(1 << 20, '#'); }),
       "sie ist größer als 1 MiB"},
      {"a folder in its place",
       [](Harness& h, const std::string& record) {
         std::filesystem::remove(std::filesystem::path(record));
         h.MakeDir(record);
         return true;
       },
       "sie ist keine gewöhnliche Datei", false},
      {"a FIFO in its place",
       [](Harness& h, const std::string& record) {
         std::filesystem::remove(std::filesystem::path(record));
         return h.MakeFifo(record);
       },
       "sie ist keine gewöhnliche Datei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const IndexingTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    ExpectIndexed(h, tools, h.Run({video}), video, "first send");
    if (!c.damage(h, h.KeptIndexesPath())) continue;
    ExpectIndexed(h, tools, h.Run({video}), video, "second send");
    EXPECT_EQ(LinesBeginning(h, "Liste der behaltenen Indexe übergangen: " + h.KeptIndexesPath() +
                                    ": " + c.what),
              1);
    if (c.whole_after) ExpectSkipped(h, tools, video, "third send");
  }
}

// Twenty starts at once over ten videos: each video indexed once, the
// record keeping every one, so that a start of all ten then runs nothing.
TEST(EndToEndKeptIndexes, StartsAtOnceKeepEveryIndexAndIndexEachVideoOnce) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  Harness h;
  const IndexingTools tools(h);
  Words videos;
  for (int i = 0; i < 10; ++i) videos.push_back(h.AddVideo("clip" + std::to_string(i) + ".mkv"));
  std::vector<Start> starts;
  for (std::size_t i = 0; i < 20; ++i) starts.push_back({{videos[i % 10]}});
  for (const ProgramRun& run : h.RunStarts(starts)) EXPECT_TRUE(EndedWithBeeps(run, 0));
  // The second start of each video found the first's entry, before its
  // turn or in it.
  const std::string fresh = "Index noch frisch, nicht neu indexiert: ";
  EXPECT_EQ(LinesBeginning(h, fresh), 10);
  std::map<std::string, int> indexed, once;
  for (const ToolRun& run : h.RunsOf(tools.indexer)) ++indexed[run.arguments.at(1)];
  for (const std::string& video : videos) once[video] = 1;
  EXPECT_EQ(indexed, once);
  const std::string record = h.ReadFile(h.KeptIndexesPath()).value_or("");
  EXPECT_EQ(record.rfind("vidbinder kept indexes 1\n", 0), 0u) << record;
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 12) << record;
  EXPECT_EQ(record.substr(record.size() - 8), "\nend\t10\n") << record;

  const ProgramRun all = h.Run(videos);
  EXPECT_TRUE(EndedWithBeeps(all, 0));
  EXPECT_EQ(h.RunsOf(tools.indexer), std::vector<ToolRun>{});
  EXPECT_EQ(LinesBeginning(h, fresh), 20);
}

// A send whose index is fresh does not wait behind another start's
// indexer: it ends first and says no wait.
TEST(EndToEndKeptIndexes, AFreshIndexDoesNotWaitForAnotherStartsIndexer) {
  if (!Harness::RunsAtOnceAvailable()) GTEST_SKIP() << "runs at once are not offered here";
  Harness h;
  ToolEnding slow;
  slow.hold_ms = 2000;
  const IndexingTools tools(h, slow);
  const std::string video = h.AddVideo("clip.mkv"), other = h.AddVideo("other.mkv");
  ExpectIndexed(h, tools, h.Run({video}), video, "first send");
  // The other video's run holds its turn for a while.
  Start holding{{other}};
  Start fresh{{video}};
  fresh.after_run_of = tools.indexer;
  const std::vector<ProgramRun> runs = h.RunStarts({holding, fresh});
  ASSERT_TRUE(EndedWithBeeps(runs[0], 0));
  ASSERT_TRUE(EndedWithBeeps(runs[1], 0));
  EXPECT_LT(runs[1].ended_ms, runs[0].ended_ms) << "the fresh send waited";
  EXPECT_EQ(LinesBeginning(h, "waits for its turn"), 0);
  EXPECT_EQ(h.RunsOf(tools.indexer),
            std::vector<ToolRun>({{AvcIndexerArguments(other), h.VideoDir()}}));
}

}  // namespace
}  // namespace e2e
