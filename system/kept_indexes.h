#pragma once

// The record of kept indexes: a file of the user's beside the log that says,
// for each index a run was seen to write, what it was written from
// (text/kept_indexes.h). A start reads it at its first look and keeps what
// it read; it writes it only after a run whose index was written, while it
// holds its turn, so that no two starts change it at once. It is a cache:
// what cannot be read is ignored (one line in the log), what cannot be
// written is left (one line), and a lost record costs a reindex, never a
// wrong skip, since every entry must match the files as they are now.

#include <optional>
#include <string>
#include <vector>

#include "system/event_log.h"
#include "system/file_system.h"
#include "text/kept_indexes.h"

// The record's name in the log's folder: no extension, like "turns", so
// that it does not invite editing.
inline constexpr char kKeptIndexesName[] = "kept-indexes";

// The record in the log's folder (a platform::ExactPath's text) after
// separator, spelled as the file calls take it; nullopt without a folder,
// or where the path has no such spelling (Windows: a name the code page
// lacks, without a short name).
std::optional<std::string> KeptIndexesPath(const std::optional<std::string>& log_folder,
                                           char separator);

// A stamp as the record holds it; "" for none (nothing there).
std::string KeptStampText(const std::optional<platform::FileStamp>& stamp);

class KeptIndexes {
 public:
  // record: the record's path; nullopt where there is no place for it:
  // then nothing is kept, and the first look says so in the log.
  KeptIndexes(FileSystem& files, EventLog& log, std::optional<std::string> record)
      : files_(files), log_(log), record_(std::move(record)) {}

  // What the record says of an index, for the entry the run would leave now
  // (now.index.stamp "" where the index is missing).
  struct Verdict {
    enum class Kind {
      kFresh,    // its entry is now exactly: no run is needed
      kNone,     // no entry (or no record, or one that cannot be read)
      kChanged,  // an entry of other files or words
      kNoIndex,  // an entry, but the index is not there
    };
    Kind kind = Kind::kNone;
    std::string what;  // kChanged: what differs first, in the log's words (UTF-8)
  };
  Verdict Look(const KeptIndex& now);

  // Whether the record's file is another than the one the last look read;
  // where it is, the next look reads it again and may find what another
  // start has kept meanwhile. False before any look.
  bool ChangedSinceRead();

  // entry kept, replacing its key's: the record read again where another
  // start changed it since, the entries this start found changed dropped,
  // the bounds kept (the entries whose index is gone first, then the
  // oldest), written whole. A write that fails is said in the log.
  void Keep(const KeptIndex& entry);

 private:
  // The record's text read anew (empty where there is none); damage said
  // once per start, and no entry of it used.
  void Read();
  void TellDamage(const std::string& what);
  // A line in the log: own words (UTF-8) and a path spelled for the calls.
  void Say(const std::string& words, const std::string& path, const std::string& after = "");

  FileSystem& files_;
  EventLog& log_;
  const std::optional<std::string> record_;
  bool read_ = false;
  bool damaged_ = false;
  bool exists_ = false;  // the record's file was there when read
  std::string text_;
  std::optional<platform::FileStamp> read_stamp_;
  std::vector<KeptIndex> seen_changed_;  // entries found no longer to match
  bool told_no_place_ = false, told_damage_ = false;
};
