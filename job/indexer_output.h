#pragma once

// What an indexer says while it runs, on either stream, read as it comes:
// pieces split anywhere, even inside a line or a number. Lines end at "\n"
// or at "\r", which progress counters print to write over their last line.
// The forms of progress the usual indexers print:
//   ffmsindex   "Indexing, please wait... 42% \r"   (standard output)
//   DGIndex     "DGIndex: [12.34%] elapsed, eta 0:01:02\r"
//   L-SMASH     "Creating lwi index file 42%\r"     (standard error)
//   DGIndexNV   "42\n"                              (a bare number)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processes.h"

class IndexerOutput {
 public:
  // Takes the next piece of stream; true when it changed Percent().
  bool Take(platform::Stream stream, std::string_view piece);

  // The indexer's last words: the last line on either stream that holds
  // more than blanks and is no progress line, the one still being written
  // included, without its line end and outer blanks, its last 1 KiB.
  // ffmsindex's "Indexing, please wait... 100% \rWriting index... Error
  // writing index: Failed to open 'a.ffindex'\n" ends in its error.
  std::string LastWords() const;

  // The last percentage printed on either stream: a number of 0 to 100
  // followed by "%" anywhere in a line ("12.5%" is 12), which counts as
  // soon as its "%" comes, or a line that is such a number alone.
  std::optional<int> Percent() const { return percent_; }

 private:
  // The line a stream is writing: its last part, kLineKept bytes at least
  // where it has them.
  struct Line {
    std::string text;
    bool progress = false;    // a percentage stood in it
    std::uint64_t order = 0;  // when its latest piece came
  };
  void Append(Line& line, std::string_view part);
  void EndLine(Line& line);

  Line lines_[2];  // output, errors
  std::string last_words_;
  std::uint64_t last_words_order_ = 0;
  std::uint64_t pieces_ = 0;  // pieces taken, and lines ended: the order they came in
  std::optional<int> percent_;
};
