// CommandScriptParameters on any path, pattern and value. The first input
// byte chooses the code page (bit 0: Shift-JIS, else single-byte), the next
// two the lengths of the path and of the value, which follow; the rest is
// the pattern. The reference splits the pattern byte by byte and looks for
// what cmd.exe cannot be given. Where nothing is refused, the text must be
// read by cmd.exe as words that all stand in quotes (only blanks between
// them, no "%", "!" or control byte anywhere), and each word, read back as
// the C run-time reads an argument, must be the word filled.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/text_fixtures.h"
#include "text/command_script_line.h"
#include "text/part_lists.h"
#include "text/text_ops.h"

namespace {

// The words of a parameter text: blanks and control bytes outside quotes
// and groups end a word, a quote toggles quoting and is dropped, a "[" outside
// quotes opens a group up to the next "]"; a second half of a double-byte
// character is always part of the word; empty words are dropped, and the
// text ends at its first NUL.
std::vector<std::string> ReferenceWords(std::string_view text, const std::vector<bool>& second) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, grouped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    if (!second[i] && c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!second[i] && !quoted && !grouped && byte <= 0x20) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    if (!second[i] && !quoted && !grouped && c == '[')
      grouped = true;
    else if (!second[i] && !quoted && grouped && c == ']')
      grouped = false;
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// What cmd.exe could not be given in text.
ScriptLineProblem ReferenceProblem(std::string_view text, bool double_byte) {
  for (const char c : text)
    if (c == '%' || c == '!') return ScriptLineProblem::kExpanded;
  for (const char c : text)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return ScriptLineProblem::kUnquotable;
  const std::vector<bool> second = fuzz::SecondHalves(text, double_byte);
  if (!text.empty() && fuzz::IsShiftJisLead(text.back()) && double_byte && !second[text.size() - 1])
    return ScriptLineProblem::kUnquotable;
  return ScriptLineProblem::kNone;
}

// The argument the C run-time reads from a word in quotes that holds no
// quote inside: what is between them, each pair of backslashes before the
// closing quote read as one.
std::string CRuntimeReading(std::string_view token, bool double_byte) {
  const std::string_view inner = token.substr(1, token.size() - 2);
  const std::vector<bool> second = fuzz::SecondHalves(inner, double_byte);
  std::size_t run = 0;
  while (run < inner.size() && inner[inner.size() - 1 - run] == '\\' &&
         !second[inner.size() - 1 - run])
    ++run;
  return std::string(inner.substr(0, inner.size() - run)) + std::string(run / 2, '\\');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const bool double_byte = reader.Byte() & 1;
  const std::size_t path_length = reader.Byte();
  const std::size_t value_length = reader.Byte();
  const std::string path(reader.Bytes(path_length));
  const std::string value(reader.Bytes(value_length));
  const std::string pattern(reader.Rest());
  const LeadBytes lead = double_byte ? ShiftJisLeadBytes() : LeadBytes();

  std::vector<std::string> words;
  std::vector<ScriptLineProblem> problems = {ReferenceProblem(path, double_byte)};
  for (const std::string& word :
       ReferenceWords(pattern, fuzz::SecondHalves(pattern, double_byte))) {
    // A list of parts is the value alone here (part_lists_fuzzer checks that rule).
    words.push_back(FillPlaceholder(WithListsAsFirstPart(word, lead), value, lead));
    problems.push_back(ReferenceProblem(words.back(), double_byte));
  }
  auto any = [&](ScriptLineProblem problem) {
    for (const ScriptLineProblem p : problems)
      if (p == problem) return true;
    return false;
  };
  const ScriptLineProblem expected =
      any(ScriptLineProblem::kExpanded)     ? ScriptLineProblem::kExpanded
      : any(ScriptLineProblem::kUnquotable) ? ScriptLineProblem::kUnquotable
                                            : ScriptLineProblem::kNone;

  const ScriptParameters got = CommandScriptParameters(path, {pattern, value}, lead);
  FUZZ_EXPECT(got.problem == expected, input);
  if (expected != ScriptLineProblem::kNone) {
    FUZZ_EXPECT(got.text.empty(), input);
    return 0;
  }
  const std::string& text = got.text;
  const std::vector<bool> second = fuzz::SecondHalves(text, double_byte);
  // cmd.exe's reading: a quote toggles quoting; outside quotes stand only
  // the blanks between the words; "%", "!" and control bytes nowhere.
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    FUZZ_EXPECT(c != '%' && c != '!' && static_cast<unsigned char>(c) >= 0x20, input);
    if (!second[i] && c == '"') quoted = !quoted;
    if (!quoted && !second[i] && c == ' ') {
      FUZZ_EXPECT(!token.empty() && text[i - 1] == '"', input);
      tokens.push_back(token);
      token.clear();
      continue;
    }
    FUZZ_EXPECT(quoted || (!second[i] && c == '"'), input);
    token += c;
  }
  FUZZ_EXPECT(!quoted, input);
  if (!token.empty()) tokens.push_back(token);
  FUZZ_EXPECT(tokens.size() == words.size(), input);
  for (std::size_t i = 0; i < tokens.size() && i < words.size(); ++i) {
    const std::string& t = tokens[i];
    FUZZ_EXPECT(t.size() >= 2 && t.front() == '"' && t.back() == '"', input);
    FUZZ_EXPECT(t.find('"', 1) == t.size() - 1, input);
    FUZZ_EXPECT(CRuntimeReading(t, double_byte) == words[i], input);
  }
  return 0;
}
