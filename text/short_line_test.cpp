#include "text/short_line.h"

#include <gtest/gtest.h>

namespace {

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
