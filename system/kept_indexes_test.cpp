#include "system/kept_indexes.h"

#include <gtest/gtest.h>

#include "tests/fakes.h"

namespace {

using Kind = KeptIndexes::Verdict::Kind;
using Lines = std::vector<std::string>;

constexpr char kRecord[] = "C:\\Users\\u\\AppData\\Local\\Vidbinder\\kept-indexes";

KeptIndex Entry(const std::string& video) {
  KeptIndex entry;
  entry.parts = {{video, "1:2/10/100/100"}};
  entry.index = {video + ".d2v", "1:3/5/200/200"};
  entry.indexer = {"C:\\Tools\\DGIndex.exe", "1:4/7/50/60"};
  entry.command = {"-i", video, "-i \"" + video + "\""};
  return entry;
}

class KeptIndexesTest : public ::testing::Test {
 protected:
  // A start's record over the same files.
  KeptIndexes Start() { return KeptIndexes(files_, log_, std::string(kRecord)); }
  std::string& Record() { return files_.files[kRecord]; }

  MemoryFileSystem files_;
  RecordingEventLog log_;
};

TEST_F(KeptIndexesTest, AnEntryKeptIsFreshForTheNextStartAsLongAsNothingDiffers) {
  const KeptIndex entry = Entry("C:\\v\\a.mpg");
  KeptIndexes first = Start();
  EXPECT_EQ(first.Look(entry).kind, Kind::kNone) << "no record yet";
  first.Keep(entry);
  EXPECT_EQ(Record(), KeptIndexesText({entry}));
  EXPECT_EQ(log_.lines, Lines{}) << "no record is no damage";

  const struct Case {
    const char* change;
    std::function<void(KeptIndex&)> make;
    Kind kind;
    std::string what;
  } cases[] = {
      {"nothing", [](KeptIndex&) {}, Kind::kFresh, ""},
      {"the video's identity", [](KeptIndex& e) { e.parts[0].stamp = "1:9/10/100/100"; },
       Kind::kChanged, "das Video (Datei)"},
      {"the video's size", [](KeptIndex& e) { e.parts[0].stamp = "1:2/11/100/100"; },
       Kind::kChanged, "das Video (Größe)"},
      {"the video's time", [](KeptIndex& e) { e.parts[0].stamp = "1:2/10/101/101"; },
       Kind::kChanged, "das Video (Änderungszeit)"},
      {"the video's change time", [](KeptIndex& e) { e.parts[0].stamp = "1:2/10/100/101"; },
       Kind::kChanged, "das Video (Statuszeit)"},
      {"a part more",
       [](KeptIndex& e) {
         e.parts.push_back({"C:\\v\\b.mpg", "1:5/1/1/1"});
       },
       Kind::kChanged, "die Teile des Titels"},
      {"the index", [](KeptIndex& e) { e.index.stamp = "1:3/5/201/201"; }, Kind::kChanged,
       "der Index"},
      {"the index's name", [](KeptIndex& e) { e.index.path += ".d2v"; }, Kind::kChanged,
       "der Index"},
      {"the index gone", [](KeptIndex& e) { e.index.stamp.clear(); }, Kind::kNoIndex, ""},
      {"the indexer", [](KeptIndex& e) { e.indexer.stamp = "1:8/7/50/60"; }, Kind::kChanged,
       "der Indexer"},
      {"a word", [](KeptIndex& e) { e.command[0] = "-o"; }, Kind::kChanged, "die Parameter"},
      {"a word more", [](KeptIndex& e) { e.command.push_back(""); }, Kind::kChanged,
       "die Parameter"},
  };
  for (const Case& c : cases) {
    KeptIndex now = entry;
    c.make(now);
    KeptIndexes next = Start();
    const KeptIndexes::Verdict verdict = next.Look(now);
    EXPECT_EQ(verdict.kind, c.kind) << c.change;
    EXPECT_EQ(verdict.what, c.what) << c.change;
  }
  KeptIndex title = entry;
  title.parts.push_back({"C:\\v\\a2.mpg", "1:6/1/1/1"});
  first.Keep(title);
  title.parts[1].stamp = "1:6/1/2/2";
  EXPECT_EQ(Start().Look(title).what, "Teil 2 des Titels");
}

// Another start kept its entry between this one's look and its keep: both
// entries stay, and an entry this start found changed goes.
TEST_F(KeptIndexesTest, AKeepReadsTheRecordAgainWhereAnotherStartChangedIt) {
  const KeptIndex a = Entry("C:\\v\\a.mpg"), b = Entry("C:\\v\\b.mpg"), c = Entry("C:\\v\\c.mpg");
  KeptIndex old_c = c;
  old_c.index.stamp = "1:3/5/1/1";
  ASSERT_TRUE(WriteWholeFile(files_, kRecord, KeptIndexesText({old_c})));
  KeptIndexes mine = Start();
  EXPECT_EQ(mine.Look(a).kind, Kind::kNone);
  EXPECT_EQ(mine.Look(c).kind, Kind::kChanged);
  EXPECT_FALSE(mine.ChangedSinceRead());
  KeptIndexes theirs = Start();
  EXPECT_EQ(theirs.Look(b).kind, Kind::kNone);
  theirs.Keep(b);
  EXPECT_TRUE(mine.ChangedSinceRead());
  mine.Keep(a);
  EXPECT_EQ(Record(), KeptIndexesText({b, a}));
  EXPECT_FALSE(mine.ChangedSinceRead()) << "its own write";
  EXPECT_EQ(Start().Look(b).kind, Kind::kFresh);
}

TEST_F(KeptIndexesTest, AtTheBoundTheEntriesWhoseIndexIsGoneGoFirstThenTheOldest) {
  std::vector<KeptIndex> entries;
  for (int i = 0; i < 1000; ++i) {
    entries.push_back(Entry("C:\\v\\" + std::to_string(i) + ".mpg"));
    if (i != 10 && i != 20) files_.files[entries.back().index.path] = "index";
  }
  ASSERT_TRUE(WriteWholeFile(files_, kRecord, KeptIndexesText(entries)));
  const auto added = [this](const std::string& name) {
    const KeptIndex entry = Entry("C:\\v\\" + name);
    files_.files[entry.index.path] = "index";
    return entry;
  };
  const KeptIndex newest = added("new.mpg");
  KeptIndexes start = Start();
  start.Keep(newest);
  std::vector<KeptIndex> expected = entries;
  expected.erase(expected.begin() + 20);
  expected.erase(expected.begin() + 10);
  expected.push_back(newest);
  EXPECT_EQ(Record(), KeptIndexesText(expected));
  const KeptIndex more = added("more.mpg"), most = added("most.mpg");
  start.Keep(more);
  start.Keep(most);
  expected.erase(expected.begin());
  expected.push_back(more);
  expected.push_back(most);
  EXPECT_EQ(Record(), KeptIndexesText(expected)) << "then the oldest";

  // Below the bound no index is looked at.
  files_.files.erase(entries[5].index.path);
  start.Keep(entries[50]);
  EXPECT_NE(Record().find(entries[5].index.path + "\t"), std::string::npos);
}

// Damage is told once per start, whatever the looks; nothing of the record
// is taken, and a keep writes a whole record of what the start knows.
TEST_F(KeptIndexesTest, ADamagedRecordIsIgnoredOnceAndReplacedByAWholeOne) {
  const KeptIndex a = Entry("C:\\v\\a.mpg"), b = Entry("C:\\v\\b.mpg");
  const std::string good = KeptIndexesText({a});
  const std::string prefix =
      "Liste der behaltenen Indexe übergangen: " + std::string(kRecord) + ": ";
  const struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> damage;
    std::string said;
  } cases[] = {
      {"garbage", [](MemoryFileSystem& f) { f.files[kRecord] = "garbage"; },
       "sie beginnt nicht mit ihrer Kopfzeile"},
      {"another version",
       [](MemoryFileSystem& f) { f.files[kRecord] = "vidbinder kept indexes 12\nend\t0\n"; },
       "sie stammt von einer anderen Version (12)"},
      {"cut", [&](MemoryFileSystem& f) { f.files[kRecord] = good.substr(0, good.size() - 3); },
       "ihre Schlusszeile fehlt oder ist falsch"},
      {"a bad line",
       [&](MemoryFileSystem& f) { f.files[kRecord] = "vidbinder kept indexes 1\nx\n"; },
       "Zeile 2 ist nicht lesbar"},
      {"too large",
       [&](MemoryFileSystem& f) { f.files[kRecord] = good + std::string(kKeptIndexesLimit, 'x'); },
       "sie ist größer als 1 MiB"},
      {"a folder", [](MemoryFileSystem& f) { f.folders.insert(std::string(kRecord) + "\\"); },
       "sie ist keine gewöhnliche Datei"},
      {"a pipe", [](MemoryFileSystem& f) { f.others.insert(kRecord); },
       "sie ist keine gewöhnliche Datei"},
      {"unreadable",
       [&](MemoryFileSystem& f) {
         f.files[kRecord] = good;
         f.unreadable.insert(kRecord);
       },
       "cannot be read"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    RecordingEventLog log;
    c.damage(files);
    KeptIndexes start(files, log, std::string(kRecord));
    EXPECT_EQ(start.Look(a).kind, Kind::kNone) << c.what;
    EXPECT_EQ(start.Look(b).kind, Kind::kNone) << c.what;
    EXPECT_EQ(log.lines, Lines{prefix + c.said}) << c.what;
    if (files.folders.empty() && files.others.empty()) {
      files.unreadable.clear();
      start.Keep(b);
      EXPECT_EQ(files.files[kRecord], KeptIndexesText({b})) << c.what;
      EXPECT_EQ(log.lines.size(), 1u) << c.what;
    }
  }
}

TEST_F(KeptIndexesTest, WithoutAPlaceNothingIsKeptAndTheLogSaysSoOnce) {
  KeptIndexes none(files_, log_, std::nullopt);
  EXPECT_EQ(none.Look(Entry("C:\\v\\a.mpg")).kind, Kind::kNone);
  none.Keep(Entry("C:\\v\\a.mpg"));
  EXPECT_EQ(none.Look(Entry("C:\\v\\a.mpg")).kind, Kind::kNone);
  EXPECT_FALSE(none.ChangedSinceRead());
  EXPECT_EQ(files_.written, Lines{});
  EXPECT_EQ(log_.lines, Lines{"Indexe werden nicht behalten: kein Ordner dafür"});
}

TEST_F(KeptIndexesTest, ARecordThatCannotBeWrittenIsSaidAndTheStartGoesOn) {
  files_.unwritable.insert(kRecord);
  KeptIndexes start = Start();
  start.Keep(Entry("C:\\v\\a.mpg"));
  EXPECT_EQ(log_.lines, Lines{"Liste der behaltenen Indexe nicht geschrieben: " +
                              std::string(kRecord) + ": cannot be written"});
  EXPECT_EQ(files_.files.count(kRecord), 0u);
}

TEST(KeptStampText, AStampIsWrittenInTheRecordsForm) {
  EXPECT_EQ(KeptStampText(platform::FileStamp{"2049:18", 5, -3, 7}), "2049:18/5/-3/7");
  EXPECT_EQ(KeptStampText(platform::FileStamp{std::nullopt, 0, 1, std::nullopt}), "-/0/1/-");
  EXPECT_EQ(KeptStampText(std::nullopt), "");
  EXPECT_TRUE(IsKeptStamp(KeptStampText(platform::FileStamp{"3:0x1f", 1, 2, 3})));
}

}  // namespace
