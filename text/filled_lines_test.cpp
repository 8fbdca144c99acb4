#include "text/filled_lines.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/text_fixtures.h"
#include "text/text_ops.h"

namespace {

// The script as the rules define it: the lines joined, filled as one text,
// split again and joined again.
std::string Reference(const LineList& lines, std::string_view value, const LeadBytes& lead) {
  return LineList(FillPlaceholder(lines.JoinedText(), value, lead)).JoinedText();
}

TEST(PutFilledLines, GivesTheBytesOfFillingTheWholeText) {
  const std::string nul("a\0b", 3);
  struct Case {
    const char* why;
    std::string text;
    std::string value;
  } cases[] = {
      {"plain", "A(\"%1\")\r\n#B(\"%1.dga\")\r\n", "C:\\v\\a.mkv"},
      {"no lines", "", "v"},
      {"empty lines", "\r\n\n\r%1\r\r", "v"},
      {"%%1 and %11", "%%1 %11 %1%1 %", "v"},
      {"% at a line's end, 1 at the next one's start", "a%\r\n1b\n%\r1", "v"},
      {"lead byte at a line's end", "a\x81\r\n%1\x81\n%1", "v"},
      {"lead byte before %1", "\x81%1 \x81\x81%1 \x81\x81\x81%1", "v"},
      {"lead byte then break then 1", "\x81%\r\n1%1", "v"},
      {"value holding %1", "%1 %1", "x%1y"},
      {"value holding CR", "a%1b\r\n%1", "p\rq"},
      {"value holding LF", "a%1b\r\n%1", "p\nq"},
      {"value holding LF CR", "a%1b\r\n%1", "p\n\rq"},
      {"value ending in a break", "%1\r\nz", "p\r\n"},
      {"value that is a break", "%1", "\r"},
      {"value holding NUL", "a%1b\r\nc%1", nul},
      {"value starting with NUL", "a\r\n%1\r\nz", std::string("\0p", 2)},
      {"empty value", "%1x%1", ""},
  };
  const LeadBytes none;
  const LeadBytes sjis = ShiftJisLeadBytes();
  for (const Case& c : cases) {
    const LineList lines(c.text);
    for (const LeadBytes* lead : {&none, &sjis}) {
      EXPECT_EQ(FilledLinesText(LinesOf(lines), c.value, *lead), Reference(lines, c.value, *lead))
          << c.why << (lead == &sjis ? " (Shift-JIS)" : "");
    }
  }
}

// Every short text made of the bytes that matter (a placeholder's halves,
// breaks, a lead byte, NUL) and an ordinary one, for values with and without
// breaks: the line-by-line way and the whole-text way never differ.
TEST(PutFilledLines, AgreesWithTheWholeTextOnEveryShortText) {
  const std::string alphabet(
      "%1\r\n\x81"
      "a\0",
      7);
  const std::string values[] = {"v", "", "%1", "\x81", "p\rq", std::string("\0", 1)};
  const LeadBytes none;
  const LeadBytes sjis = ShiftJisLeadBytes();
  std::string text;
  for (int length = 0; length <= 5; ++length) {
    std::vector<std::size_t> digits(static_cast<std::size_t>(length), 0);
    while (true) {
      text.clear();
      for (std::size_t d : digits) text += alphabet[d];
      const LineList lines(text);
      for (const std::string& value : values)
        for (const LeadBytes* lead : {&none, &sjis})
          ASSERT_EQ(FilledLinesText(LinesOf(lines), value, *lead), Reference(lines, value, *lead))
              << "text of " << length << " bytes, value of " << value.size();
      std::size_t d = 0;
      while (d < digits.size() && ++digits[d] == alphabet.size()) digits[d++] = 0;
      if (d == digits.size()) break;
    }
  }
}

// Lines replaced, appended or deleted after the split break the runs of
// lines that are filled together; the bytes stay those of the whole text.
TEST(PutFilledLines, ChangedLinesAmongSplitOnes) {
  LineList lines("a%1\r\nb\x81\r\n%1c\r\nd%1\r\ne\ny%1\r\n");
  lines.SetLine(1, "x%1");
  lines.Delete(3);
  lines.Append("z\x81");
  lines.Append("%1");
  for (const LeadBytes& lead : {LeadBytes(), ShiftJisLeadBytes()})
    EXPECT_EQ(FilledLinesText(LinesOf(lines), "v", lead), Reference(lines, "v", lead));
}

TEST(PutFilledLines, HandsOverLargeScriptsInBlocksAndStopsWhenRefused) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "DirectShowSource(\"%1\", FPS=25)\r\n";
  LineList lines(text);
  lines.Append("last%1");
  const std::string expected = Reference(lines, "C:\\v\\clip.mkv", LeadBytes());
  std::string got;
  int pieces = 0;
  EXPECT_TRUE(
      PutFilledLines(LinesOf(lines), "C:\\v\\clip.mkv", LeadBytes(), [&](std::string_view piece) {
        got += piece;
        ++pieces;
        return true;
      }));
  EXPECT_EQ(got, expected);
  EXPECT_GT(pieces, 1) << "written as it is filled, not whole";

  int asked = 0;
  EXPECT_FALSE(PutFilledLines(LinesOf(lines), "v", LeadBytes(), [&](std::string_view) {
    ++asked;
    return false;
  }));
  EXPECT_EQ(asked, 1);
}

}  // namespace
