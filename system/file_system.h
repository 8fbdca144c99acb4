#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "platform/files.h"
#include "platform/system_error.h"
#include "text/bytes_sink.h"

using platform::FolderEntry;
using platform::SystemError;
using PathKind = platform::FileFacts::Kind;

// A file opened for reading. It stays the file it was when opened, even if
// its name is given to another file meanwhile.
class FileReader {
 public:
  virtual ~FileReader() = default;

  // Hands the file's bytes, from where the last call stopped (its start at
  // first), in blocks to put, until the end or until put returns false.
  // False when reading failed (and *error) or put returned false.
  virtual bool Read(const BytesSink& put, SystemError* error = nullptr) = 0;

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

// The file operations the program needs. Expected failures are results
// that carry the system's reason; the callers decide whether they end the
// job.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether path names an existing file that is not a directory. Never fails.
  virtual bool IsExistingFile(const std::string& path) = 0;

  // What path names, a link followed. Never fails.
  virtual PathKind KindOf(const std::string& path) = 0;

  // What tells the file at path from every other, the same for every name
  // it has; nullopt when it cannot be had.
  virtual std::optional<std::string> FileIdentity(const std::string& path) = 0;

  // The full path of what path names once every link is followed, where a
  // file is to be written that a link may stand for; nullopt (and *error)
  // when nothing is there, or that path cannot be spelled.
  virtual std::optional<std::string> FinalPath(const std::string& path,
                                               SystemError* error = nullptr) = 0;

  // The names directly inside folder, in no particular order; nullopt (and
  // *error) when it cannot be listed.
  virtual std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder,
                                                             SystemError* error = nullptr) = 0;

  // The existing file, opened for reading while others may read it too;
  // nullptr when it cannot be opened or is no ordinary file (a pipe or a
  // device could block or never end).
  virtual std::unique_ptr<FileReader> OpenForReading(const std::string& path,
                                                     SystemError* error = nullptr) = 0;

  // Makes path a new file holding exactly the bytes source hands over,
  // never writing into an existing file: they go to a new temporary file
  // beside it, which takes the name only once it is complete. So a reader
  // sees the old file or the new one, whole; a link in the target's place is
  // replaced, never written through; a file made read-only is not replaced.
  // False (and *error) when it could not be written, when source stopped
  // early, or (options.only_where_none) when the name is taken: what had
  // the name is then kept, and no temporary file is left.
  virtual bool WriteFile(const std::string& path, const BytesSource& source,
                         const WriteOptions& options, SystemError* error = nullptr) = 0;
};

// WriteFile with the one piece bytes.
bool WriteWholeFile(FileSystem& files, const std::string& path, const std::string& bytes,
                    const WriteOptions& options = {}, SystemError* error = nullptr);

// The first bytes of the file at path, at most limit of them; nullopt when
// it cannot be opened or read. *whole (where given) tells whether that was
// all of it.
std::optional<std::string> ReadFilePrefix(FileSystem& files, const std::string& path,
                                          std::size_t limit, bool* whole = nullptr);

// The text of the file at path, read once: its bytes up to its first NUL;
// nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileText(FileSystem& files, const std::string& path);
