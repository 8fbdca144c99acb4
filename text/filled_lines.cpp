#include "text/filled_lines.h"

#include "text/line_list.h"
#include "text/text_ops.h"

namespace {

// Large enough that each write costs little, small enough to stay in cache
// and out of the memory figures.
constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

bool PutFilledText(const BytesSource& joined, std::string_view value, const LeadBytes& lead,
                   const BytesSink& put) {
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    // A value holding a break or a NUL splits or cuts the filled text into
    // other lines: only the whole text, split again, gives them exactly.
    std::string whole;
    if (!joined([&whole](std::string_view piece) {
          whole += piece;
          return true;
        }))
      return false;
    return put(LineList(FillPlaceholder(whole, value, lead)).JoinedText());
  }
  // Otherwise filling a run of whole lines on its own gives the same bytes
  // as filling the whole text: no "%1" spans a break (CR LF never is "1"),
  // every line starts a character in the walk over the whole text (a lead
  // byte at a line's end takes only the CR with it), and no line holds a NUL
  // or a break, so the filled text splits again into the same lines. So
  // each piece is filled up to its last LF, and a line it cuts waits for
  // the rest.
  std::string block;  // grows once to a block and a piece, then is reused
  std::string cut;    // the start of a line the last piece cut
  const bool read = joined([&](std::string_view piece) {
    const std::size_t end = piece.rfind('\n') + 1;  // 0 without an LF
    if (end == 0) {
      cut += piece;
      return true;
    }
    std::size_t start = 0;
    if (!cut.empty()) {
      start = piece.find('\n') + 1;
      cut += piece.substr(0, start);
      AppendFilled(block, cut, value, lead);
      cut.clear();
    }
    AppendFilled(block, piece.substr(start, end - start), value, lead);
    cut.assign(piece.substr(end));
    if (block.size() < kBlockSize) return true;
    const bool taken = put(block);
    block.clear();
    return taken;
  });
  if (!read) return false;
  AppendFilled(block, cut, value, lead);  // nothing for a text that ends in a break
  return block.empty() || put(block);
}

std::string FilledText(const BytesSource& joined, std::string_view value, const LeadBytes& lead) {
  std::string text;
  PutFilledText(joined, value, lead, [&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

BytesSource JoinedLines(LineSource lines) {
  return [lines = std::move(lines)](const BytesSink& put) {
    std::string block;  // grows once to a block and a line, then is reused
    const bool read = lines([&](std::string_view line) {
      block.append(line).append("\r\n");
      if (block.size() < kBlockSize) return true;
      const bool taken = put(block);
      block.clear();
      return taken;
    });
    return read && (block.empty() || put(block));
  };
}
