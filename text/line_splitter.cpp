#include "text/line_splitter.h"

#include <algorithm>
#include <cstring>

bool LineSplitter::Put(std::string_view block, bool last) {
  if (ended_) block = std::string_view();
  const std::size_t nul = block.find('\0');
  if (nul != std::string_view::npos) {
    block = block.substr(0, nul);
    ended_ = true;
    joined_as_is_ = false;
  }
  if (after_cr_ && !block.empty()) {
    after_cr_ = false;
    if (block.front() == '\n')
      block.remove_prefix(1);
    else
      joined_as_is_ = false;
  }
  // The next CR and the next LF are each found with memchr, which reads many
  // bytes at a time, and each is sought again only once it has been passed,
  // so every byte is read at most twice.
  const char* const end = block.data() + block.size();
  const auto next = [end](const char* from, char byte) {
    if (from == end) return end;  // an empty block may have no bytes at all
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* start = block.data();
  const char* cr = next(start, '\r');
  const char* lf = next(start, '\n');
  while (start < end) {
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const char* const line_end = std::min(cr, lf);
    if (line_end == end) break;
    const std::string_view piece(start, static_cast<std::size_t>(line_end - start));
    bool taken;
    if (started_.empty()) {
      taken = each_line_(piece);
    } else {
      started_ += piece;
      taken = each_line_(started_);
      started_.clear();
    }
    if (!taken) return false;
    start = line_end + 1;
    if (line_end == cr && start == end) {
      after_cr_ = !ended_;  // its pair, if any, starts the next block
    } else if (line_end == cr && *start == '\n') {
      ++start;
    } else {
      joined_as_is_ = false;  // a lone LF or a lone CR
    }
  }
  const std::string_view rest(start, static_cast<std::size_t>(end - start));
  if (!last) {
    started_ += rest;
    return true;
  }
  if (after_cr_) joined_as_is_ = false;  // the text ended in a CR of its own
  if (started_.empty() && rest.empty()) return true;
  // A last line without a break after it.
  joined_as_is_ = false;
  if (started_.empty()) return each_line_(rest);
  started_ += rest;
  return each_line_(started_);
}
