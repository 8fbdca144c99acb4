#pragma once

// The record of kept indexes as text: what each index was written from, so
// that a later start can tell whether it still is. Bytes, LF line ends:
//
//   vidbinder kept indexes 1
//   entry<TAB>1<TAB>/v/a.mkv<TAB>2049:18/1834567890/1736071202123456789/1736071202123456789
//     <TAB>/v/a.mkv.ffindex<TAB><stamp><TAB>/usr/bin/ffmsindex<TAB><stamp>
//     <TAB>4<TAB>-f<TAB>/v/a.mkv<TAB>/v/a.mkv.ffindex<TAB>-f "/v/a.mkv" "/v/a.mkv.ffindex"
//   end<TAB>1
//
// (one entry a line, broken here). An entry: "entry", the number of the
// video's parts (1 to 9), each part's path and stamp, the index's path and
// stamp, the indexer's path and stamp, the number of the command's words (0
// to 4096) and the words. Its key is its first part's path, once in a
// record. A stamp is "<identity>/<size>/<modified>/<changed>": identity "-"
// or "<decimal>:<decimal>" or "<decimal>:0x<small hex digits>", the others
// decimal (the times may be negative), changed "-" where there is none. In
// paths and words each byte 0x00-0x1F, "%" and 0x7F is written "%XX" (two
// capital hex digits); every other byte stands as it is. The end line
// counts the entries; nothing follows it.
//
// Reading takes exactly the form writing gives, and anything else as
// damage: a record is a cache that anyone can edit or cut short, and a
// line misread could keep an index that is not fresh.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a kept index was made from, each file with its stamp as text.
struct KeptIndex {
  struct File {
    std::string path, stamp;
    bool operator==(const File& other) const { return path == other.path && stamp == other.stamp; }
  };
  std::vector<File> parts;  // the video's parts, the video itself first
  File index;
  File indexer;
  std::vector<std::string> command;  // the words the indexer was given
  const std::string& Key() const { return parts.front().path; }
  bool operator==(const KeptIndex& other) const {
    return parts == other.parts && index == other.index && indexer == other.indexer &&
           command == other.command;
  }
  bool operator!=(const KeptIndex& other) const { return !(*this == other); }
};

// The most entries a record holds: more videos than a user sends between
// two clear-outs, and still read in some 30 us. The most bytes: as the log
// (1 MiB), where a thousand entries of long paths fill a third.
inline constexpr std::size_t kKeptIndexesMost = 1000;
inline constexpr std::size_t kKeptIndexesLimit = std::size_t{1} << 20;

// The most parts of a video (a DVD title set has nine at most) and words of
// a command (far beyond any indexer's line).
inline constexpr std::size_t kKeptIndexMostParts = 9;
inline constexpr std::size_t kKeptIndexMostWords = 4096;

// Why a record's text is not taken.
struct KeptIndexesDamage {
  enum class Kind {
    kNoHeader,        // its first line is not the header
    kOtherVersion,    // the header of another version of the record
    kLineUnreadable,  // line (1-based) does not read as an entry
    kEndLine,         // no end line, a wrong count, or bytes after it
  };
  Kind kind = Kind::kNoHeader;
  std::size_t line = 0;  // kLineUnreadable
  std::string version;   // kOtherVersion: its digits
  bool operator==(const KeptIndexesDamage& other) const {
    return kind == other.kind && line == other.line && version == other.version;
  }
};

// Whether text is a stamp in the record's form.
bool IsKeptStamp(std::string_view text);

// Whether the entry can stand in a record: 1 to 9 parts, at most 4096 words,
// every path a non-empty one and every stamp in its form.
bool FitsTheRecord(const KeptIndex& entry);

// The record's text of entries, in their order; an entry that does not fit
// the record, or whose key a later one has, is left out.
std::string KeptIndexesText(const std::vector<KeptIndex>& entries);

// Every entry of a record's text, or the first damage found (and no entry).
struct KeptIndexesReading {
  std::vector<KeptIndex> entries;
  std::optional<KeptIndexesDamage> damage;
};
KeptIndexesReading ReadKeptIndexes(std::string_view text);

// The entry of key, found without reading every entry: the header, the end
// line and its count, each line's first field, and the one line of key
// read whole. nullopt entry where the record holds none; damage where what
// it looked at does not read.
struct KeptIndexLookup {
  std::optional<KeptIndex> entry;
  std::optional<KeptIndexesDamage> damage;
};
KeptIndexLookup FindKeptIndex(std::string_view text, std::string_view key);

// The bytes of entry's line in a record, its break included.
std::size_t KeptIndexLineSize(const KeptIndex& entry);

// entries without their oldest (first), as many as it takes to leave at most
// most entries and a record text of at most limit bytes.
std::vector<KeptIndex> BoundedKeptIndexes(std::vector<KeptIndex> entries, std::size_t most,
                                          std::size_t limit);
