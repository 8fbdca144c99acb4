#include "text/filled_lines.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/text_fixtures.h"
#include "text/line_list.h"
#include "text/text_ops.h"

namespace {

// The script as the rules define it: the joined lines filled as one text,
// split again and joined again.
std::string Reference(const std::string& joined, std::string_view value, const LeadBytes& lead) {
  return LineList(FillPlaceholder(joined, value, lead)).JoinedText();
}

TEST(PutFilledText, GivesTheBytesOfFillingTheWholeTextWhereverThePiecesEnd) {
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
    const std::string joined = LineList(c.text).JoinedText();
    for (const LeadBytes* lead : {&none, &sjis}) {
      const std::string expected = Reference(joined, c.value, *lead);
      for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, joined.size() + 1})
        EXPECT_EQ(FilledText(InPieces(joined, size), c.value, *lead), expected)
            << c.why << (lead == &sjis ? " (Shift-JIS)" : "") << ", pieces of " << size;
    }
  }
}

// Every short text made of the bytes that matter (a placeholder's halves,
// breaks, a lead byte, NUL) and an ordinary one, for values with and without
// breaks: filling piece by piece and filling the whole text never differ.
TEST(PutFilledText, AgreesWithTheWholeTextOnEveryShortText) {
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
      const std::string joined = LineList(text).JoinedText();
      for (const std::string& value : values) {
        // A value with a break fills the whole text however it arrives.
        const bool whole = value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
        for (const LeadBytes* lead : {&none, &sjis}) {
          const std::string expected = Reference(joined, value, *lead);
          for (std::size_t size : {std::size_t{1}, std::size_t{3}, joined.size() + 1}) {
            if (whole && size <= joined.size()) continue;
            ASSERT_EQ(FilledText(InPieces(joined, size), value, *lead), expected)
                << "text of " << length << " bytes, value of " << value.size() << ", pieces of "
                << size;
          }
        }
      }
      std::size_t d = 0;
      while (d < digits.size() && ++digits[d] == alphabet.size()) digits[d++] = 0;
      if (d == digits.size()) break;
    }
  }
}

// A built-in template has lines replaced and deleted after the split: its
// lines joined give the text to fill.
TEST(PutFilledText, JoinedLinesOfAChangedList) {
  LineList lines("a%1\r\nb\x81\r\n%1c\r\nd%1\r\ne\ny%1\r\n");
  lines.SetLine(1, "x%1");
  lines.Delete(3);
  lines.Append("z\x81");
  lines.Append("%1");
  for (const LeadBytes& lead : {LeadBytes(), ShiftJisLeadBytes()})
    EXPECT_EQ(FilledText(JoinedLines(EachLineOf(lines)), "v", lead),
              Reference(lines.JoinedText(), "v", lead));
}

TEST(PutFilledText, HandsOverLargeScriptsInBlocksAndStopsWhenRefusedOrCutShort) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "DirectShowSource(\"%1\", FPS=25)\r\n";
  text += "last%1\r\n";
  const BytesSource read = InPieces(text, 256 * 1024);
  const std::string expected = Reference(text, "C:\\v\\clip.mkv", LeadBytes());
  std::string got;
  int pieces = 0;
  EXPECT_TRUE(PutFilledText(read, "C:\\v\\clip.mkv", LeadBytes(), [&](std::string_view piece) {
    got += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(got, expected);
  EXPECT_GT(pieces, 1) << "written as it is filled, not whole";

  int asked = 0;
  EXPECT_FALSE(PutFilledText(read, "v", LeadBytes(), [&](std::string_view) {
    ++asked;
    return false;
  }));
  EXPECT_EQ(asked, 1);

  const BytesSource failing_read = [](const BytesSink& put) { return put("a%1\r\n") && false; };
  for (std::string_view value : {"v", "p\rq"})
    EXPECT_FALSE(PutFilledText(failing_read, value, LeadBytes(), [](std::string_view) {
      return true;
    })) << value;
}

}  // namespace
