#include "text/failure_words.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureWords, WidthCountsCharactersOrUtf16Units) {
  EXPECT_EQ(WidthOf("prüfen", Width::kCharacters), 6u);
  EXPECT_EQ(WidthOf("a\xF0\x9F\x8E\xAC", Width::kCharacters), 2u);  // a clapperboard
  EXPECT_EQ(WidthOf("a\xF0\x9F\x8E\xAC", Width::kUtf16Units), 3u);
  EXPECT_EQ(WidthOf("lone\x9b", Width::kCharacters), 5u);
}

TEST(FailureWords, AMiddleCutKeepsBothEndsAndNeverSplitsACharacter) {
  struct Case {
    const char* text;
    std::size_t budget;
    Width width;
    const char* cut;
  } const cases[] = {
      {"Urlaub am See 2024 Teil 3.mkv", 40, Width::kCharacters, "Urlaub am See 2024 Teil 3.mkv"},
      {"abcdefghij", 5, Width::kCharacters, "ab…ij"},
      {"abcdefghij", 6, Width::kCharacters, "abc…ij"},
      {"äöüäöüäöü", 5, Width::kCharacters, "äö…öü"},
      // A pair of UTF-16 units goes whole or not at all.
      {"\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC", 4, Width::kUtf16Units,
       "\xF0\x9F\x8E\xAC…"},
      {"abc", 0, Width::kCharacters, ""},
  };
  for (const Case& c : cases) {
    const std::string cut = CutInTheMiddle(c.text, c.budget, c.width);
    EXPECT_EQ(cut, c.cut) << c.text << " in " << c.budget;
    EXPECT_LE(WidthOf(cut, c.width), c.budget) << c.text;
  }
}

FailureWords Words(std::string name, std::string what, std::string to_do, bool says_why) {
  FailureWords words;
  words.name = std::move(name);
  words.what = std::move(what);
  words.to_do = std::move(to_do);
  words.what_says_why = says_why;
  return words;
}

// The name first; where the line is too long, step by step and each only
// as far as needed: the name cut to 32, the to-do left out where what
// failed says why, what failed cut in its middle.
TEST(FailureWords, AShortLineGivesWayInItsOrder) {
  const std::string sixty = "Hochzeit von Anna und Bernd im Sommer 2024 Teil 1 final.mkv";
  ASSERT_EQ(WidthOf(sixty, Width::kCharacters), 59u);
  struct Case {
    const char* why;
    FailureWords words;
    std::size_t budget;
    std::string line;
  } const cases[] = {
      {"all of it fits",
       Words("clip.mpg", "kein Indexer DGIndex.exe neben Vidbinder", "Indexer dorthin legen",
             false),
       80, "clip.mpg: kein Indexer DGIndex.exe neben Vidbinder – Indexer dorthin legen"},
      {"the to-do gives way to the system's words",
       Words("Hochzeit Teil 1.mkv", "Skript nicht geschrieben: Zugriff verweigert",
             "Schreibrecht prüfen", true),
       80, "Hochzeit Teil 1.mkv: Skript nicht geschrieben: Zugriff verweigert"},
      {"a long name is cut in its middle first, its extension kept",
       Words(sixty, "kein Indexer DGIndex.exe neben Vidbinder", "", false), 80,
       "Hochzeit von Anna u…4 Teil 1 final.mkv: kein Indexer DGIndex.exe neben Vidbinder"},
      // Its first 16 characters and its last 15.
      {"a long name and a long reason: the name to 32, then the to-do, then the reason",
       Words(sixty, "Skript nicht geschrieben: Auf dem Gerät ist kein Speicherplatz mehr verfügbar",
             "Schreibrecht prüfen", true),
       80, "Hochzeit von Ann…eil 1 final.mkv: Skript nicht geschriebe…erplatz mehr verfügbar"},
      {"an empty what", Words("clip.mkv", "", "", false), 80, "clip.mkv: fehlgeschlagen"},
      {"no name: the start itself", Words("", "Fehler im Programm", "", false), 80,
       "Fehler im Programm"},
  };
  for (const Case& c : cases) {
    const std::string line = ShortLine(c.words, c.budget, Width::kCharacters);
    EXPECT_EQ(line, c.line) << c.why;
    EXPECT_LE(WidthOf(line, Width::kCharacters), c.budget) << c.why;
  }
}

TEST(FailureWords, AShortLineStaysWithinEveryBudget) {
  const FailureWords words =
      Words("Urlaub am See 2024 – der ganze Film in voller Länge.mkv",
            "Skript nicht geschrieben: Der Dateiname ist zu lang", "Schreibrecht prüfen", true);
  for (std::size_t budget = 0; budget <= 120; ++budget)
    for (const Width width : {Width::kCharacters, Width::kUtf16Units})
      EXPECT_LE(WidthOf(ShortLine(words, budget, width), width), budget) << budget;
}

TEST(FailureWords, AToolsLastWordsInBrief) {
  struct Case {
    const char* words;
    const char* folder;
    const char* brief;
  } const cases[] = {
      {"Failed to initialize indexing: Can't open '/home/you/Videos/clip.mkv'", "/home/you/Videos/",
       "Can't open '…/clip.mkv'"},
      {"Writing index... Error writing index: Failed to open '/nonexist/y.ffindex'",
       "/home/you/Videos/", "Failed to open '/nonexist/y.ffindex'"},
      {"Error: index file already exists, use -f if you are sure you want to overwrite it.", "",
       "index file already exists, use -f if you are sure you want to overwrite it."},
      // A ": " inside quotes is part of a name, not of the sentence.
      {"Can't open 'C:\\v\\a: b.mkv'", "C:\\v\\", "Can't open '…\\a: b.mkv'"},
      // Too little after the last ": ": the whole line.
      {"Indexing error: no data", "", "Indexing error: no data"},
      {"no colon at all", "", "no colon at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortLastWords(c.words, c.folder), c.brief) << c.words;
}

}  // namespace
