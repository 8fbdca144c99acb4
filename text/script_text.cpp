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
