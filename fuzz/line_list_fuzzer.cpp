// A LineList set from any text: its lines must be what a plain reading of
// the line-break rule gives, no line may hold CR, LF or NUL, and joining
// and splitting again must give the same list. Finding a line of the text
// by name or by its whole text, and reading its value, are checked against
// the same lines; the first input byte chooses which line is looked for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "text/line_list.h"
#include "text/text_ops.h"

namespace {

using Lines = std::vector<std::string>;

// Reads the text byte by byte: CR, LF and the pair CR LF each end a line;
// the text ends at its first NUL; a last line without a break still counts.
Lines ReferenceLines(std::string_view text) {
  Lines lines;
  std::string line;
  bool after_break = true;  // nothing since the last break
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      after_break = true;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
      after_break = false;
    }
  }
  if (!after_break) lines.push_back(line);
  return lines;
}

std::string ReferenceJoin(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

Lines LinesOf(const LineList& list) {
  Lines lines;
  for (std::size_t i = 0; i < list.Count(); ++i) lines.push_back(list.Line(i));
  return lines;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Index of the first line whose text before its first "=" equals name with
// a-z folded, or -1.
int ReferenceFindName(const Lines& lines, const std::string& name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t eq = lines[i].find('=');
    if (eq != std::string::npos && Upper(lines[i].substr(0, eq)) == Upper(name))
      return static_cast<int>(i);
  }
  return -1;
}

// Index of the first line that equals text with a-z folded, or -1.
int ReferenceFindText(const Lines& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Upper(lines[i]) == Upper(text)) return static_cast<int>(i);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const unsigned char wanted_line = reader.Byte();
  const std::string_view text = reader.Rest();

  const LineList list(text);
  const Lines lines = LinesOf(list);
  FUZZ_EXPECT(lines == ReferenceLines(text), input);
  for (const std::string& line : lines)
    FUZZ_EXPECT(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, input);

  const std::string joined = list.JoinedText();
  FUZZ_EXPECT(joined == ReferenceJoin(lines), input);
  FUZZ_EXPECT(LinesOf(LineList(joined)) == lines, input);

  if (!lines.empty()) {
    // A name taken from the list itself, with its case flipped, so that
    // finding it is the usual outcome.
    std::string name = lines[wanted_line % lines.size()];
    name = name.substr(0, name.find('='));
    for (char& c : name)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
    const auto index = [](const std::optional<FoundLine>& found) {
      return found ? static_cast<int>(found->index) : -1;
    };
    const std::optional<FoundLine> found = FindLineByName(text, name, EqualsIgnoringAsciiCase);
    FUZZ_EXPECT(index(found) == ReferenceFindName(lines, name), input);
    if (found) {
      const std::string& line = lines[found->index];
      FUZZ_EXPECT(found->line == line, input);
      FUZZ_EXPECT(found->Value() == line.substr(line.find('=') + 1), input);
    }
    const std::string& whole = lines[wanted_line % lines.size()];
    FUZZ_EXPECT(index(FindLineByText(text, whole, EqualsIgnoringAsciiCase)) ==
                    ReferenceFindText(lines, whole),
                input);
  }
  return 0;
}
