#include "text/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/line_list.h"

namespace {

using Lines = std::vector<std::string>;

Lines WholeTextLines(std::string_view text) {
  const LineList list(text);
  Lines lines;
  for (std::size_t i = 0; i < list.Count(); ++i) lines.push_back(list.Line(i));
  return lines;
}

// The lines of text handed over in blocks that end where cuts has a bit set
// (bit i: a cut after byte i), and whether the splitter found the text to be
// its own joined text.
Lines LinesInBlocks(std::string_view text, unsigned cuts, bool& joined_as_is) {
  Lines lines;
  LineSplitter split([&lines](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (cuts & (1u << i)) {
      EXPECT_TRUE(split.Put(text.substr(start, i + 1 - start)));
      start = i + 1;
    }
  }
  EXPECT_TRUE(split.Put(text.substr(start), /*last=*/true));
  joined_as_is = split.JoinedAsIs();
  return lines;
}

// Every short text of the bytes that matter (both breaks, NUL) and an
// ordinary one, cut into blocks in every way: the lines never depend on
// where a block ends, not even between the CR and the LF of a pair; nor
// does telling a text that is its own joined text (which is then handed on
// unsplit) from one that is not.
TEST(LineSplitter, GivesTheWholeTextsLinesWhereverTheBlocksEnd) {
  const std::string alphabet("a\r\n\0", 4);
  for (int length = 0; length <= 6; ++length) {
    std::vector<std::size_t> digits(static_cast<std::size_t>(length), 0);
    while (true) {
      std::string text;
      for (std::size_t d : digits) text += alphabet[d];
      const Lines expected = WholeTextLines(text);
      const bool is_joined_text = LineList(text).JoinedText() == text;
      for (unsigned cuts = 0; cuts < (1u << length); ++cuts) {
        bool joined_as_is = false;
        ASSERT_EQ(LinesInBlocks(text, cuts, joined_as_is), expected)
            << "cuts " << cuts << " in a text of " << length << " bytes";
        ASSERT_EQ(joined_as_is, is_joined_text)
            << "cuts " << cuts << " in a text of " << length << " bytes";
      }
      std::size_t d = 0;
      while (d < digits.size() && ++digits[d] == alphabet.size()) digits[d++] = 0;
      if (d == digits.size()) break;
    }
  }
}

TEST(LineSplitter, StopsAsSoonAsTheSinkSaysSo) {
  Lines lines;
  LineSplitter split([&lines](std::string_view line) {
    lines.emplace_back(line);
    return lines.size() < 2;
  });
  EXPECT_TRUE(split.Put("a\r"));
  EXPECT_FALSE(split.Put("\nbc\nd\ne"));
  EXPECT_EQ(lines, (Lines{"a", "bc"}));
}

}  // namespace
