// The program's command line and a tool's parameter string, split into
// words. The first input byte chooses the code: bit 0 the Shift-JIS lead
// bytes (else a single-byte code page), bit 1 the wide command line, whose
// code units are the following bytes taken in pairs. The result must match
// a plain byte-by-byte reading of the splitting rule. The same bytes, as a
// POSIX tool's parameter text, must give the words of the rule with "[...]"
// groups; and any argument quoted for a Windows program must come back
// whole from the C run-time library's reading.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/text_fixtures.h"
#include "text/command_line.h"

namespace {

template <class Char>
unsigned long CodeOf(Char c) {
  return static_cast<unsigned long>(static_cast<std::make_unsigned_t<Char>>(c));
}

// The words, read one code unit at a time: a unit 0x01-0x20 outside quotes
// ends a word, a quote toggles quoting and starts a word but is never part
// of it, everything else is part of the word. A second half of a
// double-byte character is always part of the word. The line ends at its
// first NUL.
template <class Char>
std::vector<std::basic_string<Char>> ReferenceWords(std::basic_string_view<Char> line,
                                                    const std::vector<bool>& second_half) {
  std::vector<std::basic_string<Char>> words;
  std::basic_string<Char> word;
  bool in_word = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned long c = CodeOf(line[i]);
    if (c == 0) break;
    const bool plain = !second_half.empty() && second_half[i];
    if (!plain && c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!plain && !quoted && c >= 0x01 && c <= 0x20) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += line[i];
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// A POSIX tool's words: as ReferenceWords (single-byte), but a "[" outside
// quotes opens a group up to the next "]", in which separators are part of
// the word; empty words are dropped.
std::vector<std::string> ReferenceParameterWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false, grouped = false;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
      continue;
    }
    if (!quoted && !grouped && byte >= 0x01 && byte <= 0x20) {
      if (in_word && !word.empty()) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    if (!quoted && !grouped && c == '[')
      grouped = true;
    else if (!quoted && grouped && c == ']')
      grouped = false;
    word += c;
    in_word = true;
  }
  if (in_word && !word.empty()) words.push_back(word);
  return words;
}

// The one argument the Windows C run-time library reads from word: 2n
// backslashes before a quote give n and the quote toggles quoting, 2n+1 give
// n and a quote character; other backslashes stand for themselves; outside
// quotes a blank or tab ends the argument. Only the first argument is read.
std::string CRuntimeArgument(std::string_view word, const std::vector<bool>& second_half) {
  std::string argument;
  bool quoted = false;
  for (std::size_t i = 0; i < word.size();) {
    if (second_half[i]) {
      argument += word[i++];
      continue;
    }
    if (word[i] == '\\') {
      std::size_t run = 0;
      while (i + run < word.size() && word[i + run] == '\\' && !second_half[i + run]) ++run;
      if (i + run < word.size() && word[i + run] == '"') {
        argument.append(run / 2, '\\');
        if (run % 2)
          argument += '"';
        else
          quoted = !quoted;
        i += run + 1;
      } else {
        argument.append(run, '\\');
        i += run;
      }
      continue;
    }
    if (word[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && (word[i] == ' ' || word[i] == '\t')) {
      break;
    } else {
      argument += word[i];
    }
    ++i;
  }
  return argument;
}

// The arguments: every word after the first that is not empty.
template <class Char>
std::vector<std::basic_string<Char>> ReferenceArguments(
    const std::vector<std::basic_string<Char>>& words) {
  std::vector<std::basic_string<Char>> arguments;
  for (std::size_t i = 1; i < words.size(); ++i)
    if (!words[i].empty()) arguments.push_back(words[i]);
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const unsigned char choice = reader.Byte();
  const bool double_byte = choice & 1;
  const bool wide = choice & 2;
  const std::string_view bytes = reader.Rest();

  if (wide) {
    std::wstring line;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      line += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
    const auto words = SplitCommandLineWords<wchar_t>(line);
    const auto expected = ReferenceWords<wchar_t>(line, {});
    FUZZ_EXPECT(words == expected, input);
    FUZZ_EXPECT(ProgramArgumentsOf<wchar_t>(line) == ReferenceArguments(expected), input);
    return 0;
  }

  const LeadBytes lead = double_byte ? ShiftJisLeadBytes() : LeadBytes();
  const std::vector<bool> second_half = fuzz::SecondHalves(bytes, double_byte);
  const auto words = SplitCommandLineWords<char>(bytes, lead);
  const auto expected = ReferenceWords<char>(bytes, second_half);
  FUZZ_EXPECT(words == expected, input);
  FUZZ_EXPECT(ProgramArgumentsOf<char>(bytes, lead) == ReferenceArguments(expected), input);
  FUZZ_EXPECT(ParameterWords(bytes) == ReferenceParameterWords(bytes), input);
  // An argument never holds a NUL (it ends the command line), and, being
  // text of the code page, never ends in a lone lead byte.
  const std::string_view argument = bytes.substr(0, bytes.find('\0'));
  const std::vector<bool> halves = fuzz::SecondHalves(argument, double_byte);
  const bool lone_lead =
      !argument.empty() && lead.IsLead(argument.back()) && !halves[argument.size() - 1];
  if (!lone_lead) {
    const std::string quoted = QuotedArgument(argument, lead);
    FUZZ_EXPECT(CRuntimeArgument(quoted, fuzz::SecondHalves(quoted, double_byte)) == argument,
                input);
  }
  return 0;
}
