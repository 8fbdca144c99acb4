#include "text/command_script_line.h"

#include <gtest/gtest.h>

#include "tests/text_fixtures.h"

namespace {

constexpr char kScript[] = "C:\\Video Tools\\DGIndex.bat";

// Every word reaches the script in quotes, whatever cmd.exe would read in
// it outside them; the words are split before "%1" is filled, so a video's
// name never splits or joins them.
TEST(CommandScriptParameters, EachWordGoesInQuotesSoNoNameLeavesThem) {
  const LeadBytes single;
  const LeadBytes sjis = ShiftJisLeadBytes();
  struct Case {
    const char* why;
    std::string pattern, value;
    const LeadBytes& lead;
    std::string text;
  } cases[] = {
      {"DGIndex's own line, a name holding commands", "-OM=2 -IF=[%1] -OF=[%1] -exit",
       "C:\\v\\a&md PWNED&b.mpg", single,
       "\"-OM=2\" \"-IF=[C:\\v\\a&md PWNED&b.mpg]\" \"-OF=[C:\\v\\a&md PWNED&b.mpg]\" \"-exit\""},
      {"quotes in the pattern group and are dropped", "-i \"%1\" -o \"%1.dga\"",
       "C:\\v\\a b (1)^|<x>.mkv", single,
       "\"-i\" \"C:\\v\\a b (1)^|<x>.mkv\" \"-o\" \"C:\\v\\a b (1)^|<x>.mkv.dga\""},
      {"a bracket group keeps its blanks", "-IF=[a  b] c", "", single, "\"-IF=[a  b]\" \"c\""},
      {"empty words are left out, an empty value stays a word", "\"\" %1 \"\"", "", single, "\"\""},
      {"no parameters", "", "C:\\v\\a.mkv", single, ""},
      {"a final backslash doubled for the C run-time", "-o %1", "C:\\out\\", single,
       "\"-o\" \"C:\\out\\\\\""},
      {"backslashes inside a word stay", "%1", "C:\\\\a\\b", single, "\"C:\\\\a\\b\""},
      {"Shift-JIS: a second half 0x5C is no backslash", "%1", "C:\\v\\\x83\x5C", sjis,
       "\"C:\\v\\\x83\x5C\""},
      {"Shift-JIS: a backslash after a character is one", "%1", "C:\\\x95\x5C\\", sjis,
       "\"C:\\\x95\x5C\\\\\""},
      {"Shift-JIS: a second half 0x5B opens no group", "-IF=\x83[ %1", "x", sjis,
       "\"-IF=\x83[\" \"x\""},
  };
  for (const Case& c : cases) {
    const ScriptParameters got = CommandScriptParameters(kScript, {c.pattern, c.value}, c.lead);
    EXPECT_EQ(got.problem, ScriptLineProblem::kNone) << c.why;
    EXPECT_EQ(got.text, c.text) << c.why;
  }
}

// cmd.exe expands "%" and "!" inside quotes too, and nothing quotes a quote
// or a line break for it: such a path or word is refused, the expansion
// named first.
TEST(CommandScriptParameters, WhatNoQuotesHoldIsRefused) {
  const LeadBytes single;
  const LeadBytes sjis = ShiftJisLeadBytes();
  using Problem = ScriptLineProblem;
  struct Case {
    const char* why;
    std::string path, pattern, value;
    const LeadBytes& lead;
    Problem problem;
  } cases[] = {
      {"a '%' in the video's name", kScript, "-IF=[%1]", "C:\\v\\a%VBTEST%b.mkv", single,
       Problem::kExpanded},
      {"a '!' in the video's name", kScript, "\"%1\"", "C:\\v\\a!VBTEST!b.mkv", single,
       Problem::kExpanded},
      {"a '%' in the script's folder", "C:\\t%VBTEST%\\idx.cmd", "\"%1\"", "C:\\v\\a.mkv", single,
       Problem::kExpanded},
      {"a '%' of the pattern's own", kScript, "-q=100% %1", "C:\\v\\a.mkv", single,
       Problem::kExpanded},
      {"a quote in the value", kScript, "%1", "C:\\v\\a\"&x.mkv", single, Problem::kUnquotable},
      {"a line break in the value", kScript, "%1", "C:\\v\\a\nmd x", single, Problem::kUnquotable},
      {"a word ending in a lone lead byte", kScript, "%1", "C:\\v\\a\x83", sjis,
       Problem::kUnquotable},
      {"a quote in the path", "C:\\a\"b\\idx.cmd", "%1", "x", single, Problem::kUnquotable},
      {"a quote and a '%': the expansion named", kScript, "%1 %1", "a\"%b", single,
       Problem::kExpanded},
      {"a quoted path, a '%' in a word after it", "C:\\a\"b\\idx.cmd", "x %1", "%", single,
       Problem::kExpanded},
  };
  for (const Case& c : cases) {
    const ScriptParameters got = CommandScriptParameters(c.path, {c.pattern, c.value}, c.lead);
    EXPECT_EQ(got.problem, c.problem) << c.why;
    EXPECT_EQ(got.text, "") << c.why;
  }
}

}  // namespace
