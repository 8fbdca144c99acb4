#include "job/tool_command.h"

#include <gtest/gtest.h>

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

}  // namespace
