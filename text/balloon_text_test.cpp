#include "text/balloon_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "text/shown_line.h"

namespace {

const std::string kDetails = "Details: %LOCALAPPDATA%\\Vidbinder\\vidbinder.log";

// The Windows balloon's: three lines of 63 units, "und 99 weitere" and the
// details line fill its 255.
BalloonLayout Balloon(const std::string& details = kDetails) { return {63, 255, 3, 63, details}; }

std::string Times(std::size_t count, const std::string& text) {
  std::string repeated;
  for (std::size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

std::vector<std::string> Numbered(std::size_t count) {
  std::vector<std::string> failures;
  for (std::size_t i = 1; i <= count; ++i)
    failures.push_back("clip" + std::to_string(i) + ".mkv: no indexer");
  return failures;
}

// Whether text is whole characters of UTF-8, none cut in two.
bool WholeCharacters(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharacterAt(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

TEST(Utf16Units, CountsWhatWindowsWouldHold) {
  struct Case {
    std::string text;
    std::size_t units;
  } const cases[] = {
      {"", 0},
      {"clip.mkv", 8},
      {"F\xC3\xBC", 2},         // "Fü": two bytes, one unit
      {"\xE2\x80\xA6", 1},      // "…"
      {"\xE8\xA1\xA8", 1},      // a kanji
      {"\xF0\x9F\x8E\xAC", 2},  // beyond U+FFFF: a surrogate pair
      {"a\xFF"
       "b",
       3},              // a stray byte becomes U+FFFD
      {"\xE2\x80", 2},  // cut short: each byte on its own
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Units(c.text), c.units) << c.text;
}

TEST(BalloonTextOf, NamesAFewFailuresAndCountsTheRest) {
  struct Case {
    const char* why;
    std::vector<std::string> failures;
    std::string details;
    BalloonText text;
  } const cases[] = {
      {"one",
       {"clip.mkv: no indexer"},
       kDetails,
       {"Vidbinder: 1 Fehler", "clip.mkv: no indexer\n" + kDetails}},
      {"three, all named",
       Numbered(3),
       kDetails,
       {"Vidbinder: 3 Fehler",
        "clip1.mkv: no indexer\nclip2.mkv: no indexer\nclip3.mkv: no indexer\n" + kDetails}},
      {"one more than named",
       Numbered(4),
       kDetails,
       {"Vidbinder: 4 Fehler",
        "clip1.mkv: no indexer\nclip2.mkv: no indexer\n"
        "clip3.mkv: no indexer\nund 1 weiterer\n" +
            kDetails}},
      {"several more",
       Numbered(7),
       kDetails,
       {"Vidbinder: 7 Fehler",
        "clip1.mkv: no indexer\nclip2.mkv: no indexer\n"
        "clip3.mkv: no indexer\nund 4 weitere\n" +
            kDetails}},
      {"no log to name",
       {"clip.mkv: no indexer"},
       "",
       {"Vidbinder: 1 Fehler", "clip.mkv: no indexer"}},
      {"a failure that could tell nothing",
       {""},
       kDetails,
       {"Vidbinder: 1 Fehler", "fehlgeschlagen\n" + kDetails}},
  };
  for (const Case& c : cases) {
    const BalloonText text = BalloonTextOf(c.failures, Balloon(c.details));
    EXPECT_EQ(text.title, c.text.title) << c.why;
    EXPECT_EQ(text.body, c.text.body) << c.why;
  }
}

// A line too long for its share loses its middle: the name leads, and the
// end (the system's words, what to do) stays.
TEST(BalloonTextOf, ALongLineLosesItsMiddle) {
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    const char* why;
    std::string failure;
    std::string line;
  } const cases[] = {
      {"what failed", "clip.mkv: " + Times(40, "x") + Times(40, "y"),
       "clip.mkv: " + Times(26, "x") + ellipsis + Times(26, "y")},
      {"what failed and a long name", Times(50, "n") + ".mkv: Zugriff verweigert",
       Times(15, "n") + ellipsis + Times(11, "n") + ".mkv: Zugriff verweigert"},
      {"no name", Times(70, "z"), Times(31, "z") + ellipsis + Times(31, "z")},
      {"umlauts are one unit each", "clip.mkv: " + Times(80, "\xC3\xBC"),
       "clip.mkv: " + Times(26, "\xC3\xBC") + ellipsis + Times(26, "\xC3\xBC")},
      // 9 + 2 + 52 units: a pair is never split, so the end gets a unit
      // less than the start.
      {"characters beyond U+FFFF stay whole", "clip1.mkv: " + Times(40, "\xF0\x9F\x8E\xAC"),
       "clip1.mkv: " + Times(13, "\xF0\x9F\x8E\xAC") + ellipsis + Times(12, "\xF0\x9F\x8E\xAC")},
  };
  for (const Case& c : cases) {
    const BalloonText text = BalloonTextOf({c.failure}, Balloon(""));
    EXPECT_EQ(text.body, c.line) << c.why;
    EXPECT_LE(Utf16Units(text.body), 63u) << c.why;
  }
}

// Whatever the failures, the texts fit the balloon's fields, in whole
// characters; a failure whose line does not fit is counted instead.
TEST(BalloonTextOf, AlwaysFitsTheBalloon) {
  const std::string long_line = "clip.mkv: " + Times(100, "\xC3\xA4");
  const std::string long_name = Times(40, "\xF0\x9F\x8E\xAC") + ".mkv: " + Times(60, "w");
  const std::vector<std::vector<std::string>> inputs = {
      {long_line},
      {long_name, long_name, long_name, long_name},
      std::vector<std::string>(99, long_line),
      std::vector<std::string>(5000, long_name),
  };
  for (const std::vector<std::string>& failures : inputs) {
    const BalloonText text = BalloonTextOf(failures, Balloon());
    EXPECT_LE(Utf16Units(text.title), 63u);
    EXPECT_LE(Utf16Units(text.body), 255u) << text.body;
    EXPECT_TRUE(WholeCharacters(text.body)) << text.body;
    EXPECT_NE(text.body.find("\n" + kDetails), std::string::npos) << text.body;
  }
  // Three lines of 63, "und 1000 weitere" and the details line would take
  // 256: the third is counted instead.
  const BalloonText text = BalloonTextOf(std::vector<std::string>(1003, long_line), Balloon());
  EXPECT_EQ(text.body.substr(text.body.find("und")), "und 1001 weitere\n" + kDetails);
  EXPECT_EQ(std::count(text.body.begin(), text.body.end(), '\n'), 3);
}

}  // namespace
