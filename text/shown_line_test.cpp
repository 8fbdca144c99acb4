#include "text/shown_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlsEscaped, EveryControlOfTheCharacterSetIsWrittenOutTheRestStays) {
  struct Case {
    std::string text;
    C1Controls c1;
    std::string shown;
  } const cases[] = {
      // C0 and DEL in every character set: no line break survives.
      {"/v/a\nvidbinder: forged.mkv", C1Controls::kNone, "/v/a\\nvidbinder: forged.mkv"},
      {"a\rb\tc", C1Controls::kNone, "a\\rb\\tc"},
      {"\x1b]52;c;SGVsbG8=\x07", C1Controls::kUtf8, "\\x1b]52;c;SGVsbG8=\\x07"},
      {"\x1b[2Kx", C1Controls::kBytes, "\\x1b[2Kx"},
      {std::string("a\0b", 3), C1Controls::kNone, "a\\x00b"},
      {"\x7f\x01\x1f", C1Controls::kNone, "\\x7f\\x01\\x1f"},
      {"C:\\Videos\\a b.mkv", C1Controls::kNone, "C:\\Videos\\a b.mkv"},  // backslashes stay
      {"", C1Controls::kUtf8, ""},
      // UTF-8: the C1 characters, and a lone byte 0x80-0x9F; other
      // characters and other stray bytes as they are.
      {"a\xc2\x9b"
       "2Kb",
       C1Controls::kUtf8, "a\\u009b2Kb"},
      {"\xc2\x80\xc2\x9f\xc2\xa0", C1Controls::kUtf8, "\\u0080\\u009f\xc2\xa0"},
      {"Fo\xcc\x88"
       "\xc5\x91\xe2\x82\xac\xf0\x9f\x8e\xac",
       C1Controls::kUtf8,
       "Fo\xcc\x88"
       "\xc5\x91\xe2\x82\xac\xf0\x9f\x8e\xac"},
      {"\x9b"
       "2K\xe9t\xe9",
       C1Controls::kUtf8, "\\x9b2K\xe9t\xe9"},
      {"\x80\x9f\xa0", C1Controls::kUtf8, "\\x80\\x9f\xa0"},  // the ends of the range
      {"\xe2\x82", C1Controls::kUtf8, "\xe2\\x82"},           // cut short: no character
      {"\xc2", C1Controls::kUtf8, "\xc2"},
      // ISO-8859 and ASCII: every byte 0x80-0x9F.
      {"\x9b"
       "2K\xe9\xa0\xff",
       C1Controls::kBytes, "\\x9b2K\xe9\xa0\xff"},
      {"\xc2\x85", C1Controls::kBytes, "\xc2\\x85"},
      {"\x7f\x80\x9f\xa0", C1Controls::kBytes, "\\x7f\\x80\\x9f\xa0"},  // the ends of the range
      // EUC: every byte 0x80-0x9F but the single shifts, which begin
      // characters (EUC-JP's half-width katakana 0x8E 0xB1, its JIS X 0212
      // kanji 0x8F 0xB0 0xA1); the bytes of the others are 0xA1 or more.
      {"\x9b"
       "2K\xa4\xa2\x8e\xb1\x8f\xb0\xa1\x85",
       C1Controls::kEuc, "\\x9b2K\xa4\xa2\x8e\xb1\x8f\xb0\xa1\\x85"},
      {"\x80\x8d\x90\x9f\xa1\xa1", C1Controls::kEuc, "\\x80\\x8d\\x90\\x9f\xa1\xa1"},
      // Elsewhere those bytes are characters or their parts: GBK's
      // 0x81 0x40, Windows-1252's euro sign 0x80.
      {"\x81\x40\x80", C1Controls::kNone, "\x81\x40\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ControlsEscaped(c.text, c.c1), c.shown) << c.text;
}

TEST(Utf8CharacterAt, OnlyWellFormedCharactersCount) {
  struct Case {
    std::string text;
    std::size_t at, length;
  } const cases[] = {
      {"a", 0, 1},
      {"\xc3\xa4", 0, 2},
      {"\xe2\x82\xac", 0, 3},
      {"\xf0\x9f\x8e\xac", 0, 4},
      {"x\xc3\xa4", 1, 2},
      {"\xc0\x80", 0, 0},          // overlong
      {"\xe0\x80\x80", 0, 0},      // overlong
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\x80", 0, 0},
      {"\xe2\x82", 0, 0},
      {"\xc3x", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8CharacterAt(c.text, c.at), c.length) << c.text;
}

bool IsWholeUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char first = static_cast<unsigned char>(text[i]);
    const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    if (first >= 0x80 && first < 0xC0) return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// A reason line too long for the debug output keeps its start, what failed
// and why, and the end of each path; it loses the middles of the paths.
TEST(ShortenedLine, CutsTheLongestPartsInTheMiddleKeepingWhatFailed) {
  const std::string deep = "C:\\v\\" + std::string(3000, 'd') + "\\clip.mkv";
  std::string wide_folder;
  for (int i = 0; i < 1000; ++i) wide_folder += "\xC3\xBC";  // "ü"
  const std::string wide = "C:\\v\\" + wide_folder + "\\clip.mkv";
  struct Case {
    const char* why;
    std::string line;
    std::size_t limit;
    std::vector<std::string> kept;  // in this order
  } cases[] = {
      {"within the limit: as it is", "Vidbinder: C:\\v\\clip.mkv: cannot write x: y", 44, {}},
      {"two long paths",
       "Vidbinder: " + deep + ": cannot write " + deep + ".avs: Access is denied",
       4091,
       {"Vidbinder: C:\\v\\ddd", "...", "ddd\\clip.mkv: cannot write C:\\v\\ddd", "...",
        "ddd\\clip.mkv.avs: Access is denied"}},
      {"a path of two-byte characters",
       "Vidbinder: " + wide + ": cannot start makeAVIS.exe: refused",
       1000,
       {"Vidbinder: C:\\v\\\xC3\xBC", "...",
        "\xC3\xBC\\clip.mkv: cannot start makeAVIS.exe: refused"}},
      {"no parts: the middle of the line", std::string(5000, 'x') + "end", 100, {"xxx...", "xend"}},
  };
  for (const Case& c : cases) {
    const std::string shortened = ShortenedLine(c.line, c.limit);
    EXPECT_LE(shortened.size(), c.limit) << c.why;
    EXPECT_TRUE(IsWholeUtf8(shortened)) << c.why;
    if (c.kept.empty()) {
      EXPECT_EQ(shortened, c.line) << c.why;
      continue;
    }
    EXPECT_GT(shortened.size(), c.limit - 8) << c.why << ": as much as fits";
    std::size_t at = 0;
    for (const std::string& part : c.kept) {
      const std::size_t found = shortened.find(part, at);
      ASSERT_NE(found, std::string::npos) << c.why << ": " << part.substr(0, 60);
      at = found + part.size();
    }
    EXPECT_EQ(shortened.compare(shortened.size() - c.kept.back().size(), std::string::npos,
                                c.kept.back()),
              0)
        << c.why;
  }
}

// Wherever a part's middle is taken out, the cut falls between characters
// of two, three and four bytes, at its start and at its end, for every
// place the limit puts it: a line with parts and one without.
TEST(ShortenedLine, NeverCutsACharacterInTwo) {
  for (const std::string character : {"\xC3\xBC", "\xE8\xA1\xA8", "\xF0\x9F\x98\x80"}) {
    std::string folder;
    for (int i = 0; i < 100; ++i) folder += character;
    const std::string lines[] = {
        "Vidbinder: C:\\v\\" + folder + "\\clip.mkv: no such file or folder",
        folder,
    };
    for (const std::string& line : lines) {
      for (std::size_t limit = 40; limit < 60; ++limit) {
        const std::string shortened = ShortenedLine(line, limit);
        EXPECT_LE(shortened.size(), limit);
        EXPECT_TRUE(IsWholeUtf8(shortened)) << limit << ": " << shortened;
        EXPECT_NE(shortened.find("..."), std::string::npos) << limit;
      }
    }
  }
}

}  // namespace
