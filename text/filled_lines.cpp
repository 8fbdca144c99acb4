#include "text/filled_lines.h"

#include "text/text_ops.h"

namespace {

// Large enough that each write costs little, small enough to stay in cache
// and out of the memory figures.
constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

bool PutFilledLines(const LineSource& lines, std::string_view value, const LeadBytes& lead,
                    const BytesSink& put) {
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    // A value holding a break or a NUL splits or cuts the filled text into
    // other lines: only the whole text, split again, gives them exactly.
    std::string joined;
    if (!lines([&joined](std::string_view line) {
          joined.append(line).append("\r\n");
          return true;
        }))
      return false;
    return put(LineList(FillPlaceholder(joined, value, lead)).JoinedText());
  }
  // Otherwise filling each line on its own gives the same bytes: no "%1"
  // spans a break (CR LF never is "1"), every line starts a character in the
  // walk over the whole text (a lead byte at a line's end takes only the CR
  // with it), and no line holds a NUL or a break, so the filled lines split
  // again into themselves.
  std::string block;
  block.reserve(kBlockSize + (kBlockSize >> 4));
  const bool whole = lines([&](std::string_view line) {
    AppendFilled(block, line, value, lead);
    block += "\r\n";
    if (block.size() < kBlockSize) return true;
    const bool taken = put(block);
    block.clear();
    return taken;
  });
  return whole && (block.empty() || put(block));
}

std::string FilledLinesText(const LineSource& lines, std::string_view value,
                            const LeadBytes& lead) {
  std::string text;
  PutFilledLines(lines, value, lead, [&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}
