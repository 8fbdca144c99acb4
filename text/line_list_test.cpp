#include "text/line_list.h"

#include <gtest/gtest.h>

#include "text/text_ops.h"

namespace {

std::vector<std::string> SplitLines(std::string_view text) {
  LineList list;
  list.SetText(text);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < list.Count(); ++i) lines.push_back(list.Line(i));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineListSetText, SplitsAtEveryKindOfBreak) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks
      {"a\r\n", {"a"}},            // a final break starts no line
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n", {""}},
      {"\r", {""}},
      {" a \t", {" a \t"}},  // nothing is trimmed
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {std::string("\0abc", 4), {}},
      {"\xEF\xBB\xBFkey=v", {"\xEF\xBB\xBFkey=v"}},  // a byte-order mark is text
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(LineListJoin, EndsEveryLineWithCrLfAndRoundTrips) {
  LineList list;
  EXPECT_EQ(list.JoinedText(), "");
  list.SetText("a\n\nb\rc");
  EXPECT_EQ(list.JoinedText(), "a\r\n\r\nb\r\nc\r\n");
  const std::string joined = list.JoinedText();
  list.SetText(joined);
  EXPECT_EQ(list.JoinedText(), joined);
}

TEST(FindLine, FirstMatchFromTheTopWithCaseIgnored) {
  const std::string text = "x=1\nmakeavis=a.exe\nMAKEAVIS\nmakeAVIS=b.exe\nmakeAVIS \n=v";
  const CaseInsensitiveEquals equals = EqualsIgnoringAsciiCase;
  auto index = [](const std::optional<FoundLine>& found) {
    return found ? static_cast<int>(found->index) : -1;
  };
  EXPECT_EQ(index(FindLineByText(text, "makeAVIS", equals)), 2);
  EXPECT_EQ(index(FindLineByName(text, "makeAVIS", equals)), 1);
  EXPECT_EQ(FindLineByName(text, "makeAVIS", equals)->Value(), "a.exe");
  EXPECT_EQ(index(FindLineByName(text, "x", equals)), 0);
  EXPECT_EQ(index(FindLineByName(text, "", equals)), 5);  // "=v" has an empty name
  EXPECT_EQ(index(FindLineByText(text, "absent", equals)), -1);
  EXPECT_EQ(index(FindLineByName(text, "makeAVIS ", equals)), -1);  // no "=" in that line
  EXPECT_EQ(index(FindLineByName(std::string("a=1\0b=2", 7), "b", equals)), -1);
}

TEST(FindLine, TheValueIsEverythingAfterTheFirstEquals) {
  const std::string text = "DGIndex_Param=-OM=2 -IF=[%1]\nk=";
  const CaseInsensitiveEquals equals = EqualsIgnoringAsciiCase;
  EXPECT_EQ(FindLineByName(text, "DGIndex_Param", equals)->Value(), "-OM=2 -IF=[%1]");
  EXPECT_EQ(FindLineByName(text, "k", equals)->Value(), "");
}

}  // namespace
