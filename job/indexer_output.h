#pragma once

// What an indexer's output says while it runs, read as it comes: pieces
// split anywhere, even inside a line or a number. Lines end at "\n" or at
// "\r", which progress counters print to write over their last line.

#include <optional>
#include <string>
#include <string_view>

#include "platform/processes.h"

class IndexerOutput {
 public:
  // Takes the next piece of stream; true when it changed Percent().
  bool Take(platform::Stream stream, std::string_view piece);

  // The last line on standard error that holds more than blanks, the one
  // still being written included, without its line end and outer blanks.
  std::string LastErrorLine() const;

  // The last percentage printed on either stream: a number of 0 to 100
  // followed by "%" ("Indexing, please wait... 42%"; "12.5%" is 12).
  std::optional<int> Percent() const { return percent_; }

 private:
  // The line a stream is writing, kept to its first kLineKept bytes.
  struct Line {
    std::string text;
    std::size_t scanned = 0;  // bytes of text already searched for a "%"
  };
  void EndLine(platform::Stream stream);

  Line lines_[2];
  std::string last_error_line_;
  std::optional<int> percent_;
};
