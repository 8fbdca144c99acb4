#include "text/control_bytes.h"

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

}  // namespace
