#pragma once

#include <functional>
#include <string>
#include <string_view>

// Takes the lines of a text one by one, in order; false to stop.
using LineSink = std::function<bool(std::string_view line)>;

// Hands every line of a text, in order, to a sink; false when it stopped
// early (the sink said so, or the text could not be read to its end).
using LineSource = std::function<bool(const LineSink&)>;

// Splits one text that arrives block by block into exactly the lines that
// splitting it whole gives: a break is CR, LF or CR LF (LF CR is two), a
// break at the end starts no further line, and the first NUL ends the text.
// So a large file is split as it is read, never held whole.
//
// A line handed over lies in the block it ended in where it began there,
// else in a copy the splitter holds; either way it is valid only during the
// sink's call.
class LineSplitter {
 public:
  explicit LineSplitter(LineSink each_line) : each_line_(std::move(each_line)) {}

  // The next block of the text; the last one with last set (it may be
  // empty). False as soon as the sink returns false.
  bool Put(std::string_view block, bool last = false);

  // After the last block: whether the text was exactly its lines, each
  // followed by CR LF (no other break, no NUL), so that it is its own
  // joined text.
  bool JoinedAsIs() const { return joined_as_is_; }

 private:
  LineSink each_line_;
  std::string started_;       // the begun line that earlier blocks left
  bool after_cr_ = false;     // the last block ended in a CR: an LF next is its pair
  bool ended_ = false;        // a NUL was seen: the rest is no part of the text
  bool joined_as_is_ = true;  // every break so far was CR LF, and no NUL came
};
