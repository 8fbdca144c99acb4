#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "text/part_lists.h"
#include "text/text_ops.h"
#include "text/text_rules.h"

// The words of a Windows-style command line. Words are separated by runs of
// code units 0x01-0x20; a double quote opens or closes a quoted section
// anywhere in a word (an unclosed one runs to the end) and is itself
// dropped; a backslash is an ordinary character. A double-byte character
// (lead bytes given) is taken whole, so its second half never separates or
// quotes. A word written only as quotes gives an empty word here. Works on
// byte strings and, for the wide command line, on UTF-16 strings.
//
// bracket_groups: a "[" outside quotes also opens a group, up to the next
// "]" (or the end), in which separators belong to the word, as POSIX
// programs get their parameters: "-IF=[/v/a  b.mkv]" stays one word.
template <class Char>
std::vector<std::basic_string<Char>> SplitCommandLineWords(std::basic_string_view<Char> line,
                                                           const LeadBytes& lead = LeadBytes(),
                                                           bool bracket_groups = false) {
  auto code = [](Char c) {
    return static_cast<unsigned long>(static_cast<std::make_unsigned_t<Char>>(c));
  };
  auto is_separator = [&](Char c) { return code(c) >= 0x01 && code(c) <= 0x20; };
  line = line.substr(0, line.find(Char(0)));
  std::vector<std::basic_string<Char>> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && is_separator(line[i])) ++i;
    if (i >= line.size()) break;
    std::basic_string<Char> word;
    bool quoted = false;
    bool grouped = false;
    while (i < line.size() && (quoted || grouped || !is_separator(line[i]))) {
      if (line[i] == Char('"')) {
        quoted = !quoted;
        ++i;
        continue;
      }
      if (bracket_groups && !quoted) {
        if (!grouped && line[i] == Char('['))
          grouped = true;
        else if (grouped && line[i] == Char(']'))
          grouped = false;
      }
      std::size_t length = 1;
      if constexpr (sizeof(Char) == 1) length = lead.CharLength(line, i);
      word.append(line, i, length);
      i += length;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The program's arguments: the words after the first (the program itself),
// without the empty ones.
template <class Char>
std::vector<std::basic_string<Char>> ProgramArgumentsOf(std::basic_string_view<Char> line,
                                                        const LeadBytes& lead = LeadBytes()) {
  std::vector<std::basic_string<Char>> words = SplitCommandLineWords(line, lead);
  std::vector<std::basic_string<Char>> arguments;
  for (std::size_t i = 1; i < words.size(); ++i)
    if (!words[i].empty()) arguments.push_back(std::move(words[i]));
  return arguments;
}

// The words a POSIX program is given for a parameter text written as for a
// Windows program: SplitCommandLineWords with bracket groups, the empty
// words left out. "-i \"%1\" -IF=[%1]" with %1 = /v/a  b.mkv gives "-i",
// "/v/a  b.mkv", "-IF=[/v/a  b.mkv]".
inline std::vector<std::string> ParameterWords(std::string_view text) {
  std::vector<std::string> words;
  for (std::string& word : SplitCommandLineWords<char>(text, LeadBytes(), /*bracket_groups=*/true))
    if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A tool's parameters as the user writes them, for a Windows command line,
// with "%1" standing for value (the video, the script), and "%*" and "%,"
// for the parts of a video of several (text/part_lists.h).
struct ToolParameters {
  std::string pattern;
  std::string value;
  // The parts after value, in order, where the video has more than one (a
  // DVD title, value its first part); none: value is the only part.
  std::vector<std::string> later_parts{};
};

// The parameter text of a Windows command line: the pattern filled.
inline std::string FilledParameterText(const ToolParameters& parameters,
                                       const LeadBytes& lead = LeadBytes()) {
  if (parameters.later_parts.empty())
    return FillPlaceholder(WithListsAsFirstPart(parameters.pattern, lead), parameters.value, lead);
  std::vector<std::string> parts{parameters.value};
  parts.insert(parts.end(), parameters.later_parts.begin(), parameters.later_parts.end());
  return FillParts(PartsPattern(parameters.pattern, parts.size(), lead), parts, lead);
}

// The words of the pattern, split as ParameterWords splits (the double-byte
// characters by split_lead), each then filled, so that a value is never
// split again: "-IF=[%1]" stays one word for "/v/Movie [2019] part 1.mpg",
// and "-i \"%*\"" gives "-i" and one word per part.
inline std::vector<std::string> FilledWordsOf(const ToolParameters& parameters,
                                              const LeadBytes& split_lead, const LeadBytes& lead) {
  std::vector<std::string> parts;
  std::string pattern;
  if (parameters.later_parts.empty()) {
    pattern = parameters.pattern;
  } else {
    parts = {parameters.value};
    parts.insert(parts.end(), parameters.later_parts.begin(), parameters.later_parts.end());
    pattern = PartsPattern(parameters.pattern, parts.size(), lead);
  }
  std::vector<std::string> words;
  for (std::string& word : SplitCommandLineWords<char>(pattern, split_lead, true)) {
    if (word.empty()) continue;
    words.push_back(parts.empty()
                        ? FillPlaceholder(WithListsAsFirstPart(word, lead), parameters.value, lead)
                        : FillParts(word, parts, lead));
  }
  return words;
}

// The words a POSIX tool is given: FilledWordsOf, the pattern split as
// ParameterWords splits it.
inline std::vector<std::string> FilledParameterWords(const ToolParameters& parameters,
                                                     const LeadBytes& lead = LeadBytes()) {
  return FilledWordsOf(parameters, LeadBytes(), lead);
}

// argument as one word of a command line that a program splits by the
// usual Windows C run-time rule, which treats backslashes before a quote
// specially: as it stands where it holds no blank, control byte or quote,
// else in quotes, with a quote inside written \" and the backslashes
// before a quote or the closing one doubled ("a\"b" for a"b, "a b\\" for
// a b\). The second byte of a double-byte character is no backslash; an
// argument, being text of the code page, never ends in a lone lead byte.
inline std::string QuotedArgument(std::string_view argument, const LeadBytes& lead = LeadBytes()) {
  bool plain = !argument.empty();
  for (const char c : argument)
    if (c == '"' || static_cast<unsigned char>(c) <= 0x20) plain = false;
  if (plain) return std::string(argument);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < argument.size(); i += lead.CharLength(argument, i)) {
    const char c = argument[i];
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.append(argument.substr(i, lead.CharLength(argument, i)));
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

// words as the parameters of a Windows command line: each one quoted as
// QuotedArgument quotes it, one blank between them.
inline std::string QuotedArguments(const std::vector<std::string>& words,
                                   const LeadBytes& lead = LeadBytes()) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += QuotedArgument(word, lead);
  }
  return text;
}
