#include "job/tool_command.h"

#include <gtest/gtest.h>

#include "tests/text_fixtures.h"

namespace {

using Words = std::vector<std::string>;

constexpr char kExpanded[] =
    "der Befehlsinterpreter würde % oder ! in Pfad oder Parametern ersetzen";
constexpr char kUnquotable[] =
    "dem Befehlsinterpreter lässt sich das Anführungs- oder Steuerzeichen in Pfad oder "
    "Parametern nicht übergeben";

// A POSIX tool gets the words of the pattern, each filled after the split,
// so that no name is split again or read by a shell; a Windows tool gets
// the pattern filled, byte for byte.
TEST(FilledCommand, ThePatternIsSplitBeforeItIsFilled) {
  struct Case {
    std::string pattern, value;
    Words words;
    std::string text;
  } cases[] = {
      {"-OM=2 -IF=[%1] -OF=[%1] -exit",
       "/v/Movie [2019] part 1.mpg",
       {"-OM=2", "-IF=[/v/Movie [2019] part 1.mpg]", "-OF=[/v/Movie [2019] part 1.mpg]", "-exit"},
       "-OM=2 -IF=[/v/Movie [2019] part 1.mpg] -OF=[/v/Movie [2019] part 1.mpg] -exit"},
      {"-i \"%1\" -o \"%1.dga\"",
       "/v/a  \"b\" $(touch x) ;`y`",
       {"-i", "/v/a  \"b\" $(touch x) ;`y`", "-o", "/v/a  \"b\" $(touch x) ;`y`.dga"},
       "-i \"/v/a  \"b\" $(touch x) ;`y`\" -o \"/v/a  \"b\" $(touch x) ;`y`.dga\""},
      {" two  blanks\tand \"\" a tab  ",
       "",
       {"two", "blanks", "and", "a", "tab"},
       " two  blanks\tand \"\" a tab  "},
      {"", "/v/a.mkv", {}, ""},
  };
  for (const Case& c : cases) {
    const platform::Result<platform::ToolCommand> command =
        FilledCommand("/t/tool", {c.pattern, c.value}, Starter::kDirect, LeadBytes());
    ASSERT_TRUE(command) << c.pattern;
    EXPECT_EQ(command->words, c.words) << c.pattern;
    EXPECT_EQ(command->parameter_text, c.text) << c.pattern;
  }
}

// A command interpreter expands %NAME% and !NAME! in its whole line, even
// inside quotes, so neither may reach it, in the parameters or in the
// tool's own path; one that reads the line as commands also gets each word
// in quotes, and what quotes cannot hold is refused too. A program started
// directly gets everything as it is.
TEST(FilledCommand, WhatACommandInterpreterWouldReadItselfIsRefused) {
  struct Case {
    const char* why;
    std::string path;
    Starter starter;
    std::string pattern, value;
    const char* refusal;  // nullptr: given, as text
    std::string text;
  } cases[] = {
      {"a % in the video, through the shell", "C:\\t\\wrap.cmd", Starter::kExpandingShell,
       "-i \"%1.avs\"", "C:\\v\\a%WINDIR%b.mkv", kExpanded, ""},
      {"a ! in the video, through the shell", "C:\\t\\wrap.cmd", Starter::kExpandingShell,
       "-i \"%1.avs\"", "C:\\v\\a!WINDIR!b.mkv", kExpanded, ""},
      {"a % in the tool's folder, through the shell", "C:\\t%X%\\wrap.cmd",
       Starter::kExpandingShell, "-i \"%1.avs\"", "C:\\v\\ab.mkv", kExpanded, ""},
      {"through the shell the text stays as it is", "C:\\t\\wrap.lnk", Starter::kExpandingShell,
       "-i \"%1.avs\" -v \"%1.avi\"", "C:\\v\\a&b.mkv", nullptr,
       "-i \"C:\\v\\a&b.mkv.avs\" -v \"C:\\v\\a&b.mkv.avi\""},
      {"a program gets them as they are", "C:\\t\\wrap.exe", Starter::kDirect, "-i \"%1.avs\"",
       "C:\\v\\a%WINDIR%!b!.mkv", nullptr, "-i \"C:\\v\\a%WINDIR%!b!.mkv.avs\""},
      {"commands in the name: one quoted word", "C:\\t\\idx.cmd", Starter::kCommandInterpreter,
       "-IF=[%1] -exit", "C:\\v\\a&exit 3&b.mkv", nullptr,
       "\"-IF=[C:\\v\\a&exit 3&b.mkv]\" \"-exit\""},
      {"a pipe in the name", "C:\\t\\idx.cmd", Starter::kCommandInterpreter, "-i %1",
       "C:\\v\\a b|exit 3", nullptr, "\"-i\" \"C:\\v\\a b|exit 3\""},
      {"a % for the interpreter", "C:\\t\\idx.cmd", Starter::kCommandInterpreter, "-i \"%1\"",
       "C:\\v\\a%WINDIR%b.mkv", kExpanded, ""},
      {"a ! for the interpreter", "C:\\t\\idx.cmd", Starter::kCommandInterpreter, "-i %1",
       "C:\\v\\a!WINDIR!b.mkv", kExpanded, ""},
      {"a % in the script's folder", "C:\\t%X%\\idx.cmd", Starter::kCommandInterpreter, "-i %1",
       "C:\\v\\ab.mkv", kExpanded, ""},
      {"a quote in a word", "C:\\t\\idx.cmd", Starter::kCommandInterpreter, "-i %1",
       "C:\\v\\a\"b.mkv", kUnquotable, ""},
  };
  for (const Case& c : cases) {
    const platform::Result<platform::ToolCommand> command =
        FilledCommand(c.path, {c.pattern, c.value}, c.starter, LeadBytes());
    if (c.refusal) {
      ASSERT_FALSE(command) << c.why;
      EXPECT_EQ(command.failure().what, "start") << c.why;
      EXPECT_EQ(command.failure().path, c.path) << c.why;
      EXPECT_EQ(command.failure().reason.reason, c.refusal) << c.why;
      continue;
    }
    ASSERT_TRUE(command) << c.why;
    EXPECT_EQ(command->parameter_text, c.text) << c.why;
  }
}

// A DVD title's parts: the unit that holds "%*" or "%," (its quoted section,
// else the placeholder alone) is repeated for each part, with a blank or a
// comma between the copies. The POSIX words are what the Windows C run-time
// would split the Windows text into, except that a part stays one word.
TEST(FilledCommand, TheListPlaceholdersRepeatTheirUnitForEachPart) {
  const Words three{"/d/VTS_01_1.VOB", "/d/VTS_01_2.VOB", "/d/VTS_01_3.VOB"};
  struct Case {
    std::string pattern;
    Words parts;
    std::string text;
    Words words;
  } cases[] = {
      {"-om 2 -i \"%*\" -o \"%1\" -exit",
       three,
       "-om 2 -i \"/d/VTS_01_1.VOB\" \"/d/VTS_01_2.VOB\" \"/d/VTS_01_3.VOB\" -o "
       "\"/d/VTS_01_1.VOB\" -exit",
       {"-om", "2", "-i", three[0], three[1], three[2], "-o", three[0], "-exit"}},
      {"-i \"%,\" -o \"%1.dgi\" -e",
       {"a", "b"},
       "-i \"a\",\"b\" -o \"a.dgi\" -e",
       {"-i", "a,b", "-o", "a.dgi", "-e"}},
      {"-OM=2 -IF=[%,] -OF=[%1] -exit",
       {"a", "b"},
       "-OM=2 -IF=[a,b] -OF=[a] -exit",
       {"-OM=2", "-IF=[a,b]", "-OF=[a]", "-exit"}},
      {"-i %*", {"a b.vob", "c"}, "-i a b.vob c", {"-i", "a b.vob", "c"}},
      {"-x=%*", {"a", "b"}, "-x=a b", {"-x=a", "b"}},
      {"-IF=[%*]", {"a", "b"}, "-IF=[a b]", {"-IF=[a b]"}},
      {"\"pre %* post\"",
       {"a", "b"},
       "\"pre a post\" \"pre b post\"",
       {"pre a post", "pre b post"}},
      {"\"%1 %*\"", {"a", "b"}, "\"a a\" \"a b\"", {"a a", "a b"}},
      {"\"%* %,\"", {"a", "b"}, "\"a a\" \"b b\"", {"a a", "b b"}},
      {"%%* 100%", {"a", "b"}, "%a b 100%", {"%a", "b", "100%"}},
      {"-i \"%*\"",
       {"/v/%1 %*.vob", "b"},
       "-i \"/v/%1 %*.vob\" \"b\"",
       {"-i", "/v/%1 %*.vob", "b"}},
      // One part: what %1 gives.
      {"-om 2 -i \"%*\" -o \"%1\" -exit",
       {"/v/clip.vob"},
       "-om 2 -i \"/v/clip.vob\" -o \"/v/clip.vob\" -exit",
       {"-om", "2", "-i", "/v/clip.vob", "-o", "/v/clip.vob", "-exit"}},
      {"-IF=[%,] %%*",
       {"/v/a b.vob"},
       "-IF=[/v/a b.vob] %/v/a b.vob",
       {"-IF=[/v/a b.vob]", "%/v/a b.vob"}},
  };
  for (const Case& c : cases) {
    const ToolParameters parameters{c.pattern, c.parts[0],
                                    Words(c.parts.begin() + 1, c.parts.end())};
    const platform::Result<platform::ToolCommand> command =
        FilledCommand("/t/tool", parameters, Starter::kDirect, LeadBytes());
    ASSERT_TRUE(command) << c.pattern;
    EXPECT_EQ(command->parameter_text, c.text) << c.pattern;
    EXPECT_EQ(command->words, c.words) << c.pattern;
  }
}

// A "%" or a quote that is the second half of a double-byte character is
// neither a placeholder nor a quote; a command script gets each part's copy
// as a word of its own, in quotes.
TEST(FilledCommand, TheListPlaceholdersFollowTheCharactersAndReachACommandScriptAsWords) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  const ToolParameters lead_bytes{"-i \x81%* \x81\"%*\"", "a", {"b"}};
  const platform::Result<platform::ToolCommand> direct =
      FilledCommand("C:\\t\\DGIndex.exe", lead_bytes, Starter::kDirect, sjis);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->parameter_text, "-i \x81%* \x81\"a b\"");

  const platform::Result<platform::ToolCommand> script = FilledCommand(
      "C:\\t\\idx.cmd", {"-i \"%*\" -o %1", "C:\\d\\VTS_01_1.VOB", {"C:\\d\\VTS_01_2.VOB"}},
      Starter::kCommandInterpreter, LeadBytes());
  ASSERT_TRUE(script);
  EXPECT_EQ(
      script->parameter_text,
      "\"-i\" \"C:\\d\\VTS_01_1.VOB\" \"C:\\d\\VTS_01_2.VOB\" \"-o\" \"C:\\d\\VTS_01_1.VOB\"");
}

}  // namespace
