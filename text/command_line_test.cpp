#include "text/command_line.h"

#include <gtest/gtest.h>

#include "tests/text_fixtures.h"

namespace {

using Words = std::vector<std::string>;

TEST(ProgramArguments, WindowsSplittingRule) {
  struct Case {
    std::string line;
    Words arguments;
  } cases[] = {
      {"prog", {}},
      {"prog   ", {}},
      {"prog C:\\v\\clip.mpg", {"C:\\v\\clip.mpg"}},
      {"prog a b", {"a", "b"}},
      {"\"C:\\Program Files\\V.exe\" x", {"x"}},
      {"prog \"C:\\my videos\\a b.mkv\"", {"C:\\my videos\\a b.mkv"}},
      {"prog C:\\my\" \"videos\\a.mkv", {"C:\\my videos\\a.mkv"}},  // quotes anywhere
      {"prog \"C:\\dir\\\" x", {"C:\\dir\\", "x"}},                 // no backslash escapes
      {"prog \"a b", {"a b"}},                                      // unclosed runs to the end
      {"prog \"\"", {}},
      {"prog \"\" \"\"\"\" C:\\v\\clip.mpg", {"C:\\v\\clip.mpg"}},
      {"prog\ta\x01"
       "b\x1f"
       "c",
       {"a", "b", "c"}},                // control bytes separate
      {"prog \x80\xff", {"\x80\xff"}},  // high bytes are ordinary
      {"prog a\"\"b", {"ab"}},
      {"  prog  a  ", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramArgumentsOf<char>(c.line), c.arguments) << c.line;
}

TEST(ProgramArguments, DoubleByteCharactersAreTakenWhole) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  // 0x81 0x20 and 0x81 0x22: a blank and a quote as second halves.
  EXPECT_EQ(ProgramArgumentsOf<char>("p a\x81 b", sjis), Words{"a\x81 b"});
  EXPECT_EQ(ProgramArgumentsOf<char>("p a\x81\"b c", sjis), Words({"a\x81\"b", "c"}));
  EXPECT_EQ(ProgramArgumentsOf<char>("p a\x81 b"), Words({"a\x81", "b"}));
}

TEST(ProgramArguments, WideCommandLine) {
  EXPECT_EQ(ProgramArgumentsOf<wchar_t>(L"p \"a b\" \"\" c\u3000d"),
            std::vector<std::wstring>({L"a b", L"c\u3000d"}));
}

TEST(CommandLineWords, KeepsTheProgramAndEmptyWords) {
  EXPECT_EQ(SplitCommandLineWords<char>("\"C:\\T\\DG.exe\" -i \"\" x"),
            Words({"C:\\T\\DG.exe", "-i", "", "x"}));
}

// A POSIX tool gets the words of its parameter text: the Windows rule, and
// a [...] group inside a word keeps its blanks, as DGIndex's -IF=[%1] must
// reach it whole whatever the video is called.
TEST(ParameterWords, BracketGroupsKeepTheirBlanks) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"-OM=2 -IF=[/v/a  b.mkv] -OF=[/v/a  b.mkv] -exit",
       {"-OM=2", "-IF=[/v/a  b.mkv]", "-OF=[/v/a  b.mkv]", "-exit"}},
      {"-i \"/v/a  b.mkv\" -o \"/v/a  b.mkv.dga\"", {"-i", "/v/a  b.mkv", "-o", "/v/a  b.mkv.dga"}},
      {"[a b]c d", {"[a b]c", "d"}},
      {"-x=[a [b c] d", {"-x=[a [b c]", "d"}},  // the first "]" ends the group
      {"-x=[a b", {"-x=[a b"}},                 // an open group runs to the end
      {"\"[a\" b]", {"[a", "b]"}},              // inside quotes "[" is a character
      {"-x=[\"a b\"] c", {"-x=[a b]", "c"}},    // quotes inside a group still quote
      {"a \"\" b", {"a", "b"}},                 // empty words are dropped
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParameterWords(c.text), c.words) << c.text;
}

// A word of a command line that a Windows program's C run-time library
// reads back as exactly the argument.
TEST(QuotedArgument, QuotesOnlyWhatNeedsItAndDoublesOnlyBackslashesBeforeAQuote) {
  struct Case {
    std::string argument;
    bool shift_jis;
    std::string quoted;
  } cases[] = {
      {"plain", false, "plain"},
      {"C:\\v\\a.mkv", false, "C:\\v\\a.mkv"},
      {"", false, "\"\""},
      {"a b", false, "\"a b\""},
      {"a\tb", false, "\"a\tb\""},
      {"a\"b", false, "\"a\\\"b\""},
      {"a\\\"b", false, "\"a\\\\\\\"b\""},
      {"a b\\", false, "\"a b\\\\\""},
      // 0x95 0x5C is one character: its second byte is no backslash.
      {"a \x95\\", true, "\"a \x95\\\""},
      {"a \x95\\", false, "\"a \x95\\\\\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuotedArgument(c.argument, c.shift_jis ? ShiftJisLeadBytes() : LeadBytes()), c.quoted)
        << c.argument;
}

}  // namespace
