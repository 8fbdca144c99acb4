#pragma once

// The program's files: what a path names, reading in blocks, and the safe
// write (a temporary file beside the target, written whole, moved into
// place), written once over the platform's primitives.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/system_error.h"
#include "text/script_text.h"
#include "text/text_rules.h"

using platform::FolderEntry;
using platform::SystemError;
using PathKind = platform::FileFacts::Kind;

// A file opened for reading. It stays the file it was when opened, even if
// its name is given to another file meanwhile.
class FileReader {
 public:
  virtual ~FileReader() = default;

  // Hands the file's bytes, from where the last call stopped (its start at
  // first), in blocks to put, until the end or until put returns false (the
  // caller has what it wants: no failure). Fails where reading failed.
  virtual platform::Result<void> Read(const BytesSink& put) = 0;

  // The file's size when this was asked; nullopt when the system cannot say.
  virtual std::optional<std::uint64_t> Size() = 0;
};

// How a write may take the target's name.
struct WriteOptions {
  // Only where nothing has the name yet: a file that appears meanwhile
  // (another run's) is never replaced.
  bool only_where_none = false;
  // The file and its name reach the disk before the write counts as done,
  // for a file that is written once and read by every later run.
  bool durable = false;
};

// The file operations the program needs, as the running system does them.
// This is where a fake enters (tests/fakes.h): each call is virtual, and
// the contract tables hold the fake and both systems to the same cases.
// Expected failures are results that carry the system's reason; the
// callers decide whether they end the job.
class FileSystem {
 public:
  // rules: the system's, for the temporary file's name.
  explicit FileSystem(TextRules rules) : rules_(std::move(rules)) {}
  virtual ~FileSystem() = default;

  // Whether path names an existing file that is not a folder. Never fails.
  virtual bool IsExistingFile(const std::string& path) { return platform::IsExistingFile(path); }

  // What path names, a link followed. Never fails.
  virtual PathKind KindOf(const std::string& path) { return platform::KindOf(path); }

  // What tells the file at path from every other, the same for every name
  // it has; nullopt when it cannot be had (the caller goes by the path).
  virtual std::optional<std::string> FileIdentity(const std::string& path) {
    return platform::FileIdentity(path);
  }

  // The stamp of the ordinary file at path, a link followed; nullopt for
  // anything else or nothing (platform::StampOf). Never fails.
  virtual std::optional<platform::FileStamp> StampOf(const std::string& path) {
    return platform::StampOf(path);
  }

  // The full path of what path names once every link is followed, where a
  // file is to be written that a link may stand for; fails when nothing is
  // there, or that path cannot be spelled.
  virtual platform::Result<std::string> FinalPath(const std::string& path) {
    return platform::FinalPath(path);
  }

  // Whether path is a folder of this user's alone (platform::IsPrivateFolder).
  virtual bool IsPrivateFolder(const std::string& path) { return platform::IsPrivateFolder(path); }

  // The last name of path as the system keeps it in full, where path may
  // spell it otherwise (Windows: the long name of a short one); nullopt
  // where there is no other (platform::LongNameOf).
  virtual std::optional<std::string> LongNameOf(const std::string& path) {
    return platform::LongNameOf(path);
  }

  // The longest name a file in folder may have, and the length of a name,
  // as the file system counts them (platform::LongestNameIn, NameLength).
  virtual std::size_t LongestNameIn(const std::string& folder) {
    return platform::LongestNameIn(folder);
  }
  virtual std::size_t NameLength(std::string_view name) { return platform::NameLength(name); }

  // The names directly inside folder, in no particular order.
  virtual platform::Result<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
    return platform::ListFolder(folder);
  }

  // The existing file, opened for reading while others may read it too;
  // fails when it cannot be opened or is no ordinary file (a pipe or a
  // device could block or never end).
  virtual platform::Result<std::unique_ptr<FileReader>> OpenForReading(const std::string& path);

  // Makes path a new file holding exactly the bytes source hands over,
  // never writing into an existing file: they go to a new temporary file
  // beside it, which takes the name only once it is complete. So a reader
  // sees the old file or the new one, whole; a link in the target's place is
  // replaced, never written through; a file made read-only is not replaced.
  // Fails when it could not be written, when source stopped early, or
  // (options.only_where_none) when the name is taken: what had the name is
  // then kept, and no temporary file is left.
  virtual platform::Result<void> WriteFile(const std::string& path, const BytesSource& source,
                                           const WriteOptions& options);

 private:
  TextRules rules_;
};

// WriteFile with the one piece bytes.
platform::Result<void> WriteWholeFile(FileSystem& files, const std::string& path,
                                      const std::string& bytes, const WriteOptions& options = {});

// The first bytes of a file, and whether they are all of it.
struct FilePrefix {
  std::string bytes;
  bool whole = false;
};

// The first bytes of the file at path, at most limit of them; nullopt when
// it cannot be opened or read, which every caller takes as a file that is
// not there.
std::optional<FilePrefix> ReadFilePrefix(FileSystem& files, const std::string& path,
                                         std::size_t limit);

// The text of the file at path, read once: its bytes up to its first NUL;
// nullopt when it cannot be opened or read (the same).
std::optional<std::string> ReadFileText(FileSystem& files, const std::string& path);

// A name for the temporary file that is to take target's name: the
// system's prefix for such files (a dot, hidden on POSIX; "~" on Windows),
// then letters and digits from the system's random source, so that no one
// can plant a file of that name beforehand. It is as long as target's own
// file name in characters, but no shorter than 5 and no longer than 12: a
// temporary file then fits wherever its target does (a Windows path of at
// most 259 characters), with at least 36^4 names to choose from. nullopt
// when the system gives no random numbers.
std::optional<std::string> TemporaryFileName(std::string_view target, const TextRules& rules);
