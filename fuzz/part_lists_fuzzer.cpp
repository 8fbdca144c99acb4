// A tool's parameters filled with the parts of a video (text/part_lists.h).
// The first input byte chooses the code page (bit 0: Shift-JIS) and the
// number of parts (bits 1-2: one to four); then each part's length (a byte)
// and bytes; the rest is the pattern. The Windows text must be the pattern
// cut into units (a quoted section, a placeholder, a character) with each
// unit that names a list written once per part (for one part, once, as
// "%1"); the POSIX words must be that text split as a POSIX tool's
// parameters are, every byte of a part being part of its word.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/text_fixtures.h"
#include "text/command_line.h"

namespace {

// A byte of the filled text, and whether it came from a part; a part's NUL
// marks where an empty part stands (a part holds none).
using Marked = std::vector<std::pair<char, bool>>;

// The placeholder at i of unit (its second byte), or 0.
char PlaceholderAt(std::string_view unit, const std::vector<bool>& second, std::size_t i) {
  if (unit[i] != '%' || second[i] || i + 1 >= unit.size()) return 0;
  const char next = unit[i + 1];
  return next == '1' || next == '*' || next == ',' ? next : 0;
}

// The filled text, byte by byte, read the long way.
Marked ReferenceText(std::string_view pattern, const std::vector<std::string>& parts,
                     bool double_byte) {
  const std::string_view searched = pattern.substr(0, pattern.find('\0'));
  const std::vector<bool> second = fuzz::SecondHalves(searched, double_byte);
  Marked out;
  auto put = [&out](std::string_view bytes, bool from_part) {
    for (const char c : bytes) out.emplace_back(c, from_part);
  };
  std::size_t i = 0;
  while (i < searched.size()) {
    std::size_t end = i + 1;
    if (searched[i] == '"' && !second[i]) {
      while (end < searched.size() && (searched[end] != '"' || second[end])) ++end;
      if (end < searched.size()) ++end;
    } else if (PlaceholderAt(searched, second, i)) {
      end = i + 2;
    } else {
      while (end < searched.size() && second[end]) ++end;
    }
    const std::string_view unit = searched.substr(i, end - i);
    const std::vector<bool> unit_second(second.begin() + static_cast<std::ptrdiff_t>(i),
                                        second.begin() + static_cast<std::ptrdiff_t>(end));
    char separator = 0;
    for (std::size_t j = 0; j < unit.size() && !separator; ++j) {
      const char p = PlaceholderAt(unit, unit_second, j);
      if (p == '*' || p == ',') separator = p == '*' ? ' ' : ',';
      if (p) ++j;
    }
    const std::size_t copies = separator ? parts.size() : 1;
    for (std::size_t copy = 0; copy < copies; ++copy) {
      if (copy > 0) put(std::string(1, separator), false);
      for (std::size_t j = 0; j < unit.size(); ++j) {
        const char p = PlaceholderAt(unit, unit_second, j);
        if (p) {
          const std::string& part = parts[p == '1' ? 0 : copy];
          put(part.empty() ? std::string(1, '\0') : part, true);
          ++j;
        } else {
          put(unit.substr(j, 1), false);
        }
      }
    }
    i = end;
  }
  put(pattern.substr(searched.size()), false);
  return out;
}

// The words of a POSIX tool: a quote toggles quoting and is dropped, a "["
// outside quotes opens a group up to the next "]", a byte 0x01-0x20 outside
// both ends a word; a part's bytes are always part of the word, and a word
// that holds a part stays, even an empty one. The text ends at its first
// NUL that is no part's.
std::vector<std::string> ReferenceWords(const Marked& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, has_part = false, quoted = false, grouped = false;
  auto end_word = [&] {
    if (in_word && (!word.empty() || has_part)) words.push_back(word);
    word.clear();
    in_word = has_part = false;
  };
  for (const auto& [c, from_part] : text) {
    if (from_part) {
      if (c != '\0') word += c;
      in_word = has_part = true;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
      continue;
    }
    if (!quoted && !grouped && byte <= 0x20) {
      end_word();
      continue;
    }
    if (!quoted && !grouped && c == '[')
      grouped = true;
    else if (!quoted && grouped && c == ']')
      grouped = false;
    word += c;
    in_word = true;
  }
  end_word();
  return words;
}

std::string Bytes(const Marked& text) {
  std::string bytes;
  for (const auto& [c, from_part] : text)
    if (c != '\0' || !from_part) bytes += c;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const unsigned char choice = reader.Byte();
  const bool double_byte = choice & 1;
  const std::size_t count = 1 + ((choice >> 1) & 3);
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < count; ++i) {
    std::string part(reader.Bytes(reader.Byte() % 16));
    // A part is a path: no NUL.
    for (char& c : part)
      if (c == '\0') c = '0';
    parts.push_back(std::move(part));
  }
  const std::string pattern(reader.Rest());
  const LeadBytes lead = double_byte ? ShiftJisLeadBytes() : LeadBytes();
  const ToolParameters parameters{pattern, parts[0], {parts.begin() + 1, parts.end()}};

  const Marked expected = ReferenceText(pattern, parts, double_byte);
  FUZZ_EXPECT(FilledParameterText(parameters, lead) == Bytes(expected), input);
  // One part's words are split before "%1" is filled, as they always were;
  // several parts' units are found in the unsplit pattern.
  if (count > 1 && !double_byte)
    FUZZ_EXPECT(FilledParameterWords(parameters) == ReferenceWords(expected), input);
  bool names_list = false;
  const std::string_view searched = std::string_view(pattern).substr(0, pattern.find('\0'));
  const std::vector<bool> second = fuzz::SecondHalves(searched, double_byte);
  for (std::size_t i = 0; i < searched.size(); ++i) {
    const char p = PlaceholderAt(searched, second, i);
    if (p == '*' || p == ',') names_list = true;
    if (p) ++i;
  }
  FUZZ_EXPECT(NamesPartList(pattern, lead) == names_list, input);
  return 0;
}
