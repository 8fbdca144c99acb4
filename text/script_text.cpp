#include "text/script_text.h"

#include <algorithm>

#include "text/line_list.h"
#include "text/text_ops.h"

namespace {

// Large enough that each write costs little, small enough to stay out of
// the memory figures.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

bool ScriptTemplate::PutFilled(std::string_view value, const LeadBytes& lead,
                               const BytesSink& put) const {
  // Filling line by line gives the bytes of filling the whole text: no
  // "%1" spans a break, and a line starts a character in any walk over the
  // text, since neither CR nor LF is a lead byte.
  std::string block;
  std::size_t index = 0;
  bool taken = true;
  ForEachLine(text_ ? std::string_view(*text_) : std::string_view(), [&](std::string_view line) {
    if (std::find(left_out_.begin(), left_out_.end(), index++) != left_out_.end()) return true;
    AppendFilled(block, line, value, lead);
    block.append("\r\n");
    if (block.size() < kBlockSize) return true;
    taken = put(block);
    block.clear();
    return taken;
  });
  return taken && (block.empty() || put(block));
}

std::string ScriptTemplate::LongestNameSuffix(const LeadBytes& lead, std::string_view stops) const {
  std::string longest;
  std::size_t index = 0;
  ForEachLine(text_ ? std::string_view(*text_) : std::string_view(), [&](std::string_view line) {
    if (std::find(left_out_.begin(), left_out_.end(), index++) != left_out_.end()) return true;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] != '%' || i + 1 >= line.size() || line[i + 1] != '1') {
        i += lead.CharLength(line, i);
        continue;
      }
      i += 2;
      const std::size_t start = i;
      while (i < line.size() && line[i] != '"' && line[i] != '\'' &&
             stops.find(line[i]) == std::string_view::npos &&
             !(line[i] == '%' && i + 1 < line.size() && line[i + 1] == '1'))
        i += lead.CharLength(line, i);
      if (i - start > longest.size()) longest = std::string(line.substr(start, i - start));
    }
    return true;
  });
  return longest;
}
