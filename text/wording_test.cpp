#include "text/wording.h"

#include <gtest/gtest.h>

namespace {

TEST(Wording, ThePlainSpellingReplacesEachOwnCharacterAndNothingElse) {
  struct Case {
    const char* own;
    const char* plain;
  } const cases[] = {
      {"Schreibrecht prüfen", "Schreibrecht pruefen"},
      {"ÄÖÜ äöü ß", "AeOeUe aeoeue ss"},
      {"kein Indexer – dorthin legen", "kein Indexer - dorthin legen"},
      {"wird indexiert …", "wird indexiert ..."},
      {"48\u00A0%", "48 %"},
      // Other characters beyond ASCII are no own words: they stay.
      {"F\xC5\x91 \xC3\xA9", "F\xC5\x91 \xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Spelled(c.own, Spelling::kPlain), c.plain) << c.own;
    EXPECT_EQ(Spelled(c.own, Spelling::kFull), c.own) << c.own;
    EXPECT_EQ(Wording(Spelling::kPlain)(c.own), c.plain) << c.own;
  }
}

TEST(Wording, ACountTakesItsNounInItsNumber) {
  EXPECT_EQ(Counted(0, "Video", "Videos"), "0 Videos");
  EXPECT_EQ(Counted(1, "Video", "Videos"), "1 Video");
  EXPECT_EQ(Counted(300, "Video", "Videos"), "300 Videos");
}

// Each figure cut off, never rounded up into the next unit.
TEST(Wording, ADurationIsSaidAsGermanWritesIt) {
  struct Case {
    std::uint64_t milliseconds;
    const char* words;
  } const cases[] = {
      {0, "0,0 s"},           {99, "0,0 s"},          {800, "0,8 s"},
      {9999, "9,9 s"},        {10000, "10 s"},        {59999, "59 s"},
      {60000, "1 min 0 s"},   {185000, "3 min 5 s"},  {3599999, "59 min 59 s"},
      {3600000, "1 h 0 min"}, {3720000, "1 h 2 min"}, {90000000, "25 h 0 min"},
  };
  for (const Case& c : cases) EXPECT_EQ(DurationWords(c.milliseconds), c.words) << c.milliseconds;
}

}  // namespace
