#pragma once

// The index of a video whose indexer's parameter file names it (the line
// "<indexer>_Index="): whether the record of kept indexes says it is still
// fresh, whether a run wrote it, and the record's entry after a run that
// did. A run wrote its index when the index is there, not empty, and not
// the very file it was before the run: its stamp (identity, size,
// modification and change time) is compared before and after, never a time
// with the clock, which a file system's coarse ticks or a share's other
// clock would mislead.

#include <optional>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "settings/settings.h"
#include "system/system.h"

// How a run that ended with success left no index it wrote.
enum class IndexFault {
  kMissing,    // nothing there, or no ordinary file
  kEmpty,      // a file of no bytes
  kUnchanged,  // the file that was there before the run, as it was
};

class IndexWatch {
 public:
  // The index of the video whose parts (the video first) the indexer is run
  // on with command.
  IndexWatch(const IndexerSettings& indexer, const std::vector<std::string>& parts,
             const platform::ToolCommand& command, System& system);

  const std::string& index() const { return index_; }

  // Whether the record's entry for the video is exactly what is there now.
  // Where there is an entry that differs, the log says what differs first.
  bool Fresh();
  // The same once more, inside the turn, where another start has changed
  // the record since it was read (it may have indexed the video meanwhile);
  // false at once where none has.
  bool FreshNow();
  // Just before the run: the stamps the run is judged by and kept with.
  void Before();
  // After a run whose exit code says success: how it left no index, or
  // nullopt where it wrote one, which is then kept in the record.
  std::optional<IndexFault> After();

 private:
  // The entry the record would keep now.
  KeptIndex Now();
  // A line in the log: own words (UTF-8) and a path.
  void Say(const std::string& words, const std::string& path, const std::string& after = "");

  System& system_;
  const std::string indexer_;
  const std::vector<std::string> parts_;
  const std::string index_;
  std::vector<std::string> command_;
  KeptIndex before_;
};
