#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job/index_watch.h"
#include "platform/processes.h"
#include "settings/settings.h"
#include "system/system.h"
#include "text/text_ops.h"

// What came of one video.
struct JobOutcome {
  enum class Kind {
    kDone,                    // script written, indexer run (if any), wrapper started or not
    kScriptWrapped,           // the video was a script, and only the wrapper was started on it
    kSampleNotWritten,        // the built-in template's sample could not be written
    kIndexerRefused,          // the template's indexer line names a folder or a path
    kIndexerNameWithEquals,   // the name the indexer line gives holds "="
    kIndexerMissing,          // the indexer the template names is not found
    kSuccessCodesUnreadable,  // the indexer's success codes line is no list of exit codes
    kIndexLineUnusable,       // its index line names no full path, or the video or its script
    kIndexerIsProgram,        // the indexer is the program's own file: nothing run
    // The script stays written; the indexer is not run, no wrapper started,
    // as this start was made by the indexer of a start (or of starts
    // inside one another):
    kIndexerHandsTheVideoBack,  // ... that indexes the same video
    kIndexerNestedTooDeep,      // ... itself made by an indexer
    kScriptNotWritten,          // nothing run
    kIndexerNotStarted,         // the script stays written; no wrapper started
    kIndexerFailed,             // ended by a signal, or with a code that is no success
    kIndexNotWritten,           // ended with success, but wrote no index: no wrapper started
    kWrapperMissing,            // the script written and indexed, no wrapper found: no failure
    // Found but could not start, or not there for a script to be wrapped
    // (its failure's what then "find").
    kWrapperNotStarted,
    kWrapperRefused,  // found, but it could not be given the parameters as they are
    // The name of a file named after the video (its index, its script) would
    // be longer than its file system allows: nothing written, nothing run.
    kNameTooLong,
  };
  Kind kind = Kind::kDone;
  // What failed, on the file or tool concerned; its reason the system's
  // where there is one, else none (the kind says why).
  platform::Failure failure;
  // For kIndexerRefused and kIndexerNameWithEquals: what the line names;
  // for kSuccessCodesUnreadable and kIndexLineUnusable: the line; for
  // kIndexNotWritten: the index.
  std::string name;
  // For kIndexerMissing where the search path was looked in too: its full
  // folders, in order.
  std::optional<std::vector<std::string>> searched_folders;
  // For kNameTooLong: that file's name (in name) would be length long, and
  // its file system allows limit, both counted as the file system counts
  // (bytes; UTF-16 units on Windows); whether it is the script's.
  struct NameRoom {
    std::size_t length = 0, limit = 0;
    bool utf16_units = false;
    bool script = false;
  } name_room;
  platform::ToolEnd indexer_end;                  // for kIndexerFailed and kIndexNotWritten
  std::string indexer_last_words;                 // the same: its last line that says why
  IndexFault index_fault = IndexFault::kMissing;  // for kIndexNotWritten
  // Whether the user is to hear of it: one beep.
  bool Failed() const {
    return kind != Kind::kDone && kind != Kind::kScriptWrapped && kind != Kind::kWrapperMissing;
  }
};

// How a tool ended, for a reason or the log: "endete mit Exit-Code
// -1073741819 (0xC0000005)", "wurde durch Signal 11 beendet
// (Speicherzugriffsfehler)", the signal's words the system's.
std::string HowItEnded(const platform::ToolEnd& end);
// Its exit code in hex: "0xC0000005".
std::string HexCodeOf(const platform::ToolEnd& end);

// What the user chose for every video of a start.
struct JobChoices {
  bool reindex = false;  // index even where the record says the index is fresh
};

// Turns one video into an AviSynth script beside it, runs the indexing tool
// of its type and waits for it, then starts the AVI wrapper; for a video
// that is itself a script, asks first whether only the wrapper is to be
// started on it. Returns what happened; never beeps itself. Each step done
// leaves its line in system.log: the script written, the indexer's command
// line and how it ended, the wrapper started. While the
// indexer runs, the user interface hears of its progress where it follows
// it. videos_left counts this video and those after it in the start, for
// a start that must wait for its turn to say how many it has to index.
//
// Where the indexer's index is named, a run whose exit code says success
// but that left no index it wrote fails, and the index a run is seen to
// write is kept in the record (system.kept) while the turn is held; a
// video whose entry there matches the files and words as they are now is
// not indexed again, and takes no turn: the script is written and the
// wrapper started as after a run.
//
// parts: the video's files, the video first, the one its script and its
// index are named after, then, for a DVD title, its later parts, which its
// indexer gets with it.
JobOutcome ProcessVideo(const VideoSettings& settings, const ProgramLocation& program,
                        const std::vector<std::string>& parts, std::size_t videos_left,
                        const JobChoices& choices, System& system);
