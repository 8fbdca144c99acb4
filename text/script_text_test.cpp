#include "text/script_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/text_fixtures.h"
#include "text/line_list.h"
#include "text/text_ops.h"

namespace {

// The script as the rules define it: the kept lines joined, filled as one
// text, split again and joined again.
std::string Reference(const std::string& text, const std::vector<std::size_t>& left_out,
                      std::string_view value, const LeadBytes& lead) {
  LineList lines(text);
  for (auto i = left_out.rbegin(); i != left_out.rend(); ++i)
    if (*i < lines.Count()) lines.Delete(*i);
  return LineList(FillPlaceholder(lines.JoinedText(), value, lead)).JoinedText();
}

std::string Filled(const std::string& text, const std::vector<std::size_t>& left_out,
                   std::string_view value, const LeadBytes& lead) {
  std::string script;
  EXPECT_TRUE(
      ScriptTemplate(text, left_out).PutFilled(value, lead, [&script](std::string_view piece) {
        script += piece;
        return true;
      }));
  return script;
}

TEST(ScriptTemplate, GivesTheBytesOfFillingTheWholeText) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<std::size_t> left_out;
    std::string value;
  } cases[] = {
      {"plain", "A(\"%1\")\r\n#B(\"%1.dga\")\r\n", {}, "C:\\v\\a.mkv"},
      {"no lines", "", {}, "v"},
      {"empty lines", "\r\n\n\r%1\r\r", {}, "v"},
      {"%%1 and %11", "%%1 %11 %1%1 %", {}, "v"},
      {"% at a line's end, 1 at the next one's start", "a%\r\n1b\n%\r1", {}, "v"},
      {"lead byte at a line's end", "a\x81\r\n%1\x81\n%1", {}, "v"},
      {"lead byte before %1", "\x81%1 \x81\x81%1 \x81\x81\x81%1", {}, "v"},
      {"lead byte then break then 1", "\x81%\r\n1%1", {}, "v"},
      {"value holding %1", "%1 %1", {}, "x%1y"},
      {"empty value", "%1x%1", {}, ""},
      {"text ended by a NUL", std::string("a%1\r\nb\0c%1\r\n", 12), {}, "v"},
      {"directive lines left out", "makeAVIS\r\nA(%1)\nindexer=x\r\nB", {0, 2}, "v"},
      {"a left-out line beyond the text", "A", {3}, "v"},
  };
  for (const Case& c : cases) {
    for (const LeadBytes& lead : {LeadBytes(), ShiftJisLeadBytes()})
      EXPECT_EQ(Filled(c.text, c.left_out, c.value, lead),
                Reference(c.text, c.left_out, c.value, lead))
          << c.why << (lead.empty() ? "" : " (Shift-JIS)");
  }
}

// Every short text made of the bytes that matter (a placeholder's halves,
// breaks, a lead byte, NUL) and an ordinary one: filling line by line and
// filling the whole text never differ.
TEST(ScriptTemplate, AgreesWithTheWholeTextOnEveryShortText) {
  const std::string alphabet(
      "%1\r\n\x81"
      "a\0",
      7);
  const std::string values[] = {"v", "", "%1", "\x81"};
  std::string text;
  for (int length = 0; length <= 6; ++length) {
    std::vector<std::size_t> digits(static_cast<std::size_t>(length), 0);
    while (true) {
      text.clear();
      for (std::size_t d : digits) text += alphabet[d];
      for (const std::string& value : values) {
        for (const LeadBytes& lead : {LeadBytes(), ShiftJisLeadBytes()}) {
          for (const std::vector<std::size_t>& left_out :
               {std::vector<std::size_t>{}, std::vector<std::size_t>{1}}) {
            ASSERT_EQ(Filled(text, left_out, value, lead), Reference(text, left_out, value, lead))
                << "text of " << length << " bytes, value of " << value.size();
          }
        }
      }
      std::size_t d = 0;
      while (d < digits.size() && ++digits[d] == alphabet.size()) digits[d++] = 0;
      if (d == digits.size()) break;
    }
  }
}

TEST(ScriptTemplate, HandsOverLargeScriptsInBlocksAndStopsWhenRefused) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "DirectShowSource(\"%1\", FPS=25)\r\n";
  text += "last%1";
  const std::string expected = Reference(text, {}, "C:\\v\\clip.mkv", LeadBytes());
  std::string got;
  int pieces = 0;
  EXPECT_TRUE(ScriptTemplate(text, {}).PutFilled("C:\\v\\clip.mkv", LeadBytes(),
                                                 [&](std::string_view piece) {
                                                   got += piece;
                                                   ++pieces;
                                                   return true;
                                                 }));
  EXPECT_EQ(got, expected);
  EXPECT_GT(pieces, 1) << "written as it is filled, not whole";

  int asked = 0;
  EXPECT_FALSE(ScriptTemplate(text, {}).PutFilled("v", LeadBytes(), [&](std::string_view) {
    ++asked;
    return false;
  }));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(
      ScriptTemplate("a", {}).PutFilled("v", LeadBytes(), [](std::string_view) { return false; }));
}

}  // namespace

namespace {

// What the files named after the video add to its name, for a name that
// must leave room for them.
TEST(ScriptTemplate, TheLongestNameSuffixIsWhatFollowsAPlaceholderInAName) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<std::size_t> left_out;
    std::string suffix;
    LeadBytes lead = LeadBytes();
  } const cases[] = {
      {"an index", "FFVideoSource(\"%1\", cachefile=\"%1.ffindex\")\r\n", {}, ".ffindex"},
      {"the longest of the lines", "A(\"%1.d2v\")\r\nB(\"%1.dgindex\")\nC(\"%1\")", {}, ".dgindex"},
      {"a commented line counts", "#AVCSource(\"%1.dga\")\r\nAVISource(\"%1\")\r\n", {}, ".dga"},
      {"in single quotes", "x = '%1.lwi'", {}, ".lwi"},
      {"to a folder's end", "x = \"%1_files\\a.txt\"", {}, "_files"},
      {"to the line's end", "# %1.bak", {}, ".bak"},
      {"up to the next placeholder", "x = \"%1.a%1.bb\"", {}, ".bb"},
      {"a left-out line does not count", "A(\"%1\")\r\nmakeAVIS=%1.exe.longer", {1}, ""},
      {"no placeholder", "Version()\r\n", {}, ""},
      {"a separator's byte inside a character is none",
       "x = \"%1\x83\x5C.d2v\"",
       {},
       "\x83\x5C.d2v",
       ShiftJisLeadBytes()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScriptTemplate(c.text, c.left_out).LongestNameSuffix(c.lead, "\\/"), c.suffix)
        << c.why;
}

}  // namespace
