#include "text/line_list.h"

#include <gtest/gtest.h>

#include "job/indexing_tools.h"
#include "tests/fakes.h"

namespace {

std::vector<std::string> LinesOf(std::string_view text) {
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
      {"a\r\n", {"a"}},             // a final break starts no line
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n", {""}},
      {"\r", {""}},
      {" a \t", {" a \t"}},  // nothing is trimmed
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {std::string("\0abc", 4), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << c.text;
}

TEST(LineListSetText, BuiltInTemplateGivesTenLines) {
  EXPECT_EQ(LinesOf(kBuiltInTemplate).size(), 10u);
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

TEST(LineListFind, FirstMatchFromTheTopWithCaseIgnored) {
  LineList list;
  list.SetText("x=1\nmakeavis=a.exe\nMAKEAVIS\nmakeAVIS=b.exe\nmakeAVIS \n=v");
  const CaseInsensitiveEquals equals = EqualsIgnoringAsciiCase;
  EXPECT_EQ(list.FindText("makeAVIS", equals), 2);
  EXPECT_EQ(list.FindName("makeAVIS", equals), 1);
  EXPECT_EQ(list.ValueOf(1), "a.exe");
  EXPECT_EQ(list.FindName("x", equals), 0);
  EXPECT_EQ(list.FindName("", equals), 5);  // "=v" has an empty name
  EXPECT_EQ(list.FindText("absent", equals), -1);
  EXPECT_EQ(list.FindName("makeAVIS ", equals), -1);  // the trailing blank line has no "="
}

TEST(LineListValue, EverythingAfterTheFirstEquals) {
  LineList list;
  list.SetText("DGIndex_Param=-OM=2 -IF=[%1]\nno value\nk=");
  EXPECT_EQ(list.ValueOf(0), "-OM=2 -IF=[%1]");
  EXPECT_EQ(list.ValueOf(1), "");
  EXPECT_EQ(list.ValueOf(2), "");
}

TEST(LineListFiles, ReadAndWriteRawBytes) {
  MemoryFileSystem files;
  files.files["in"] = "\xEF\xBB\xBFkey=v\r\nline2";
  LineList list;
  EXPECT_EQ(list.ReadFile(files, "in"), 15u);
  EXPECT_EQ(list.Line(0), "\xEF\xBB\xBFkey=v");  // no byte-order mark handling
  list.WriteFile(files, "out");
  EXPECT_EQ(files.files["out"], "\xEF\xBB\xBFkey=v\r\nline2\r\n");
  LineList empty;
  empty.WriteFile(files, "empty");
  EXPECT_EQ(files.files["empty"], "");
}

TEST(LineListFiles, FailuresThrowAndKeepTheContent) {
  MemoryFileSystem files;
  files.files["locked"] = "new";
  files.unreadable.insert("locked");
  files.unwritable.insert("ro");
  LineList list;
  list.Append("old");
  EXPECT_THROW(list.ReadFile(files, "missing"), FileError);
  EXPECT_THROW(list.ReadFile(files, "locked"), FileError);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Line(0), "old");
  EXPECT_THROW(list.WriteFile(files, "ro"), FileError);
}

TEST(LineListEdit, DeleteMovesLaterLinesUp) {
  LineList list;
  list.SetText("a\nb\nc");
  list.Delete(1);
  EXPECT_EQ(list.JoinedText(), "a\r\nc\r\n");
  EXPECT_THROW(list.Delete(2), std::out_of_range);
}

}  // namespace
