#include "text/kept_indexes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = KeptIndexesDamage::Kind;

constexpr char kStamp[] = "2049:1835041/1834567890/1736071202123456789/1736071202123456789";

KeptIndex Entry(const std::string& video, std::vector<std::string> command = {"-f"}) {
  KeptIndex entry;
  entry.parts = {{video, kStamp}};
  entry.index = {video + ".ffindex", "2049:7/345678/-5/-"};
  entry.indexer = {"/usr/bin/ffmsindex", "-/35664/1690000000000000000/1700000000000000000"};
  entry.command = std::move(command);
  return entry;
}

std::string Frame(const std::string& lines, std::size_t count) {
  return "vidbinder kept indexes 1\n" + lines + "end\t" + std::to_string(count) + "\n";
}

TEST(KeptIndexes, ARecordIsWrittenInItsFormByteForByte) {
  EXPECT_EQ(KeptIndexesText({}), "vidbinder kept indexes 1\nend\t0\n");
  EXPECT_EQ(KeptIndexesText({Entry("/v/a b.mkv", {"-f", "/v/a b.mkv", "100%\tdone", ""})}),
            Frame("entry\t1\t/v/a b.mkv\t" + std::string(kStamp) +
                      "\t/v/a b.mkv.ffindex\t2049:7/345678/-5/-"
                      "\t/usr/bin/ffmsindex\t-/35664/1690000000000000000/1700000000000000000"
                      "\t4\t-f\t/v/a b.mkv\t100%25%09done\t\n",
                  1));
}

// What is written reads back as it was, whatever bytes its names hold.
TEST(KeptIndexes, EveryEntryReadsBackAsItWasWritten) {
  KeptIndex nine_parts = Entry("/d/VTS_01_1.VOB");
  for (int part = 2; part <= 9; ++part)
    nine_parts.parts.push_back({"/d/VTS_01_" + std::to_string(part) + ".VOB", kStamp});
  KeptIndex windows =
      Entry("C:\\v\\clip.mkv", {"-i \"C:\\v\\clip.mkv\" -o \"C:\\v\\clip.mkv.dga\""});
  windows.parts[0].stamp = "3735928559:0x000000000000000100000000000004d2/5/1/2";
  const std::vector<KeptIndex> entries{
      Entry("/v/tab\there.mkv"),
      Entry("/v/line\nbreak\r.mkv"),
      Entry("/v/100% \x7f sure.mkv", {"%1", "%%", "%25"}),
      Entry("/v/\xc3\xbc \x81\x5c \xff.mkv"),
      Entry("/v/no words.mkv", {}),
      Entry("/v/empty words.mkv", {"", "", ""}),
      nine_parts,
      windows,
  };
  const std::string text = KeptIndexesText(entries);
  const KeptIndexesReading reading = ReadKeptIndexes(text);
  ASSERT_EQ(reading.damage, std::nullopt);
  EXPECT_EQ(reading.entries, entries);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10) << "one entry a line";
  for (const KeptIndex& entry : entries) {
    const KeptIndexLookup found = FindKeptIndex(text, entry.Key());
    EXPECT_EQ(found.damage, std::nullopt);
    EXPECT_EQ(found.entry, entry) << entry.Key();
  }
}

TEST(KeptIndexes, TheWriterLeavesOutWhatCouldNotBeReadAndKeepsTheNewestOfAKey) {
  KeptIndex no_part = Entry("/v/a.mkv");
  no_part.parts.clear();
  KeptIndex ten_parts = Entry("/v/b.mkv");
  ten_parts.parts.resize(10, ten_parts.parts[0]);
  KeptIndex bad_stamp = Entry("/v/c.mkv");
  bad_stamp.index.stamp = "1/2/3";
  KeptIndex empty_path = Entry("/v/d.mkv");
  empty_path.indexer.path.clear();
  const KeptIndex older = Entry("/v/e.mkv", {"old"});
  const KeptIndex newer = Entry("/v/e.mkv", {"new"});
  const KeptIndex other = Entry("/v/f.mkv");
  EXPECT_EQ(KeptIndexesText({no_part, older, ten_parts, bad_stamp, other, empty_path, newer}),
            KeptIndexesText({other, newer}));
}

TEST(KeptIndexes, StampsAreTakenInTheirFormOnly) {
  for (const char* good :
       {"1:2/0/0/0", "-/3/-4/-", "0:0/18446744073709551615/1/-2", "7:0xdeadbeef/1/2/3"}) {
    EXPECT_TRUE(IsKeptStamp(good)) << good;
  }
  for (const char* bad : {"", "1:2/0/0", "1:2/0/0/0/0", "1/0/0/0", "1:2/01/0/0", "1:2/0/-0/0",
                          "1:2/-1/0/0", "1:2/0/0/+1", "1:0XAB/0/0/0", "1:0xAB/0/0/0", "1:0x/0/0/0",
                          ":2/0/0/0", "-:-/0/0/0", "1:2/0/0/--", "1:2/ 0/0/0", "1:2/0/0/0\n"}) {
    EXPECT_FALSE(IsKeptStamp(bad)) << bad;
  }
}

// Each kind of damage, with the line it is on: nothing of a damaged record
// is taken, and the lookup finds it too where it looks.
TEST(KeptIndexes, ADamagedRecordIsTakenAsDamageNeverAsEntries) {
  const std::string good = KeptIndexesText({Entry("/v/a.mkv"), Entry("/v/b.mkv")});
  const std::string line_a = good.substr(25, good.find('\n', 25) - 25 + 1);
  const std::string line_b =
      good.substr(25 + line_a.size(), good.rfind("end") - 25 - line_a.size());
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const struct Case {
    const char* what;
    std::string text;
    Kind kind;
    std::size_t line;
    bool lookup_sees_it;  // for key /v/a.mkv
  } cases[] = {
      {"empty", "", Kind::kNoHeader, 0, true},
      {"garbage", "not a record\n", Kind::kNoHeader, 0, true},
      {"header in other case", replaced(good, "kept", "Kept"), Kind::kNoHeader, 0, true},
      {"header with CR LF", replaced(good, "1\n", "1\r\n"), Kind::kNoHeader, 0, true},
      {"cut inside the header", good.substr(0, 10), Kind::kEndLine, 0, true},
      {"no end line", good.substr(0, good.rfind("end")), Kind::kEndLine, 0, true},
      {"cut in its last entry", good.substr(0, good.rfind("end") - 20), Kind::kEndLine, 0, true},
      {"end line without its break", good.substr(0, good.size() - 1), Kind::kEndLine, 0, true},
      {"count too low", replaced(good, "end\t2", "end\t1"), Kind::kEndLine, 0, true},
      {"count with a leading zero", replaced(good, "end\t2", "end\t02"), Kind::kEndLine, 0, true},
      {"bytes after the end", good + "x", Kind::kEndLine, 0, true},
      {"a second end", good + "end\t2\n", Kind::kEndLine, 0, true},
      {"a line of another kind", replaced(good, "entry\t1\t/v/b", "Entry\t1\t/v/b"),
       Kind::kLineUnreadable, 3, true},
      {"an empty line", replaced(good, "end", "\nend"), Kind::kLineUnreadable, 4, true},
      {"a bad escape", replaced(good, "/v/b.mkv\t", "/v/%G1.mkv\t"), Kind::kLineUnreadable, 3,
       false},
      {"an escape in small letters", replaced(good, "/v/b.mkv\t", "/v/%0a.mkv\t"),
       Kind::kLineUnreadable, 3, false},
      {"an escape of a plain byte", replaced(good, "/v/b.mkv\t", "/v/%41.mkv\t"),
       Kind::kLineUnreadable, 3, false},
      {"a cut escape", replaced(good, "\t-f\n", "\t-f%2\n"), Kind::kLineUnreadable, 2, true},
      {"a raw control byte", replaced(good, "/v/a.mkv.ffindex", "/v/a\r.ffindex"),
       Kind::kLineUnreadable, 2, true},
      {"a NUL", replaced(good, "/v/a.mkv.ffindex", std::string("/v/a\0.ffindex", 13)),
       Kind::kLineUnreadable, 2, true},
      {"a part count that lies", replaced(good, "entry\t1\t/v/a", "entry\t2\t/v/a"),
       Kind::kLineUnreadable, 2, true},
      {"a word count that lies", replaced(good, "\t1\t-f\n", "\t2\t-f\n"), Kind::kLineUnreadable, 2,
       true},
      {"a bad stamp", replaced(good, "2049:7/", "2049:07/"), Kind::kLineUnreadable, 2, true},
      {"an empty path", replaced(good, "\t/usr/bin/ffmsindex\t", "\t\t"), Kind::kLineUnreadable, 2,
       true},
      {"a key twice", Frame(line_a + line_b + line_a, 3), Kind::kLineUnreadable, 4, true},
  };
  for (const Case& c : cases) {
    const KeptIndexesReading reading = ReadKeptIndexes(c.text);
    ASSERT_TRUE(reading.damage) << c.what;
    EXPECT_EQ(reading.damage->kind, c.kind) << c.what;
    EXPECT_EQ(reading.damage->line, c.line) << c.what;
    EXPECT_TRUE(reading.entries.empty()) << c.what;
    const KeptIndexLookup lookup = FindKeptIndex(c.text, "/v/a.mkv");
    EXPECT_EQ(lookup.damage.has_value(), c.lookup_sees_it) << c.what;
    if (lookup.damage) {
      EXPECT_EQ(*lookup.damage, *reading.damage) << c.what;
      EXPECT_EQ(lookup.entry, std::nullopt) << c.what;
    } else {
      EXPECT_EQ(lookup.entry, Entry("/v/a.mkv")) << c.what << ": its own line reads";
    }
  }
  const KeptIndexesReading other = ReadKeptIndexes(replaced(good, "indexes 1", "indexes 2"));
  ASSERT_TRUE(other.damage);
  EXPECT_EQ(other.damage->kind, Kind::kOtherVersion);
  EXPECT_EQ(other.damage->version, "2");
}

// The lookup takes the one line of its key, not one whose key begins or
// ends like it, nor a word that is the key.
TEST(KeptIndexes, TheLookupFindsItsKeyAmongSimilarOnes) {
  const std::vector<KeptIndex> entries{Entry("/v/a.mkv.mkv"),       Entry("/v/a.mk"),
                                       Entry("/x/v/a.mkv"),         Entry("/v/b.mkv", {"/v/a.mkv"}),
                                       Entry("/v/a.mkv", {"mine"}), Entry("/v/a\tb.mkv")};
  const std::string text = KeptIndexesText(entries);
  EXPECT_EQ(FindKeptIndex(text, "/v/a.mkv").entry, entries[4]);
  EXPECT_EQ(FindKeptIndex(text, "/v/a").entry, std::nullopt);
  EXPECT_EQ(FindKeptIndex(text, "/v/a\tb.mkv").entry, entries[5]);
  EXPECT_EQ(FindKeptIndex(text, "/v/c.mkv").entry, std::nullopt);
  EXPECT_EQ(FindKeptIndex(text, "/v/c.mkv").damage, std::nullopt);
}

TEST(KeptIndexes, TheOldestEntriesGoFirstToKeepTheBounds) {
  std::vector<KeptIndex> entries;
  for (int i = 0; i <= 1000; ++i) entries.push_back(Entry("/v/" + std::to_string(i) + ".mkv"));
  const std::vector<KeptIndex> most =
      BoundedKeptIndexes(entries, kKeptIndexesMost, kKeptIndexesLimit);
  ASSERT_EQ(most.size(), 1000u);
  EXPECT_EQ(most.front().Key(), "/v/1.mkv");
  EXPECT_EQ(most.back().Key(), "/v/1000.mkv");

  const std::vector<KeptIndex> three{Entry("/v/a.mkv"), Entry("/v/b.mkv"), Entry("/v/c.mkv")};
  const std::size_t one = KeptIndexesText({three[2]}).size();
  const std::vector<KeptIndex> bounded = BoundedKeptIndexes(three, 10, one + 3);
  EXPECT_EQ(bounded, std::vector<KeptIndex>{three[2]}) << "two dropped for the bytes";
  EXPECT_LE(KeptIndexesText(bounded).size(), one + 3);
  EXPECT_EQ(BoundedKeptIndexes(three, 10, one - 1), std::vector<KeptIndex>{});
  EXPECT_EQ(BoundedKeptIndexes(three, 10, 1 << 20), three);
}

}  // namespace
