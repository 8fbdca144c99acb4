#pragma once

#include <memory>
#include <optional>
#include <string>

#include "text/bytes_sink.h"

// A file opened for reading. It stays the file it was when opened, even if
// its name is given to another file meanwhile.
class FileReader {
 public:
  virtual ~FileReader() = default;

  // Hands the file's bytes, from its start, in blocks to put; may be called
  // again for another pass. False when reading fails or put returns false.
  virtual bool ReadFromStart(const BytesSink& put) = 0;
};

// The file operations the program needs. Expected failures are results;
// the callers decide whether they end the job.
//
// Writes never go into an existing file: the bytes go to a new temporary
// file in the target's folder, which takes the target's name only once it
// is complete. So a reader sees the old file or the new one, whole; a
// failed write leaves the old file as it was and no temporary file; and a
// link in the target's place is replaced, never written through.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether path names an existing file that is not a directory. Never fails.
  virtual bool IsExistingFile(const std::string& path) = 0;

  // The whole existing file, opened for reading while others may read it
  // too; nullopt when it cannot be opened or read, or is no ordinary file
  // (a pipe or a device is never opened for reading: it could block or
  // never end).
  virtual std::optional<std::string> ReadWholeFile(const std::string& path) = 0;

  // The same file opened for reading in blocks, so that a large one is
  // never held whole; nullptr where ReadWholeFile gives nullopt.
  virtual std::unique_ptr<FileReader> OpenForReading(const std::string& path) = 0;

  // Makes path a new file holding exactly bytes, replacing what had that
  // name. False when it cannot be written; what had the name is then kept.
  virtual bool WriteWholeFile(const std::string& path, const std::string& bytes) = 0;

  // As WriteWholeFile, with the bytes handed over by source piece by piece
  // straight into the new file, so that a large output is never held whole.
  // False also when source stops early; what had the name is then kept.
  virtual bool WriteWholeFileFrom(const std::string& path, const BytesSource& source) = 0;

  // As WriteWholeFile, but only where nothing has the name yet: a file that
  // appears in the meantime (another run's) is never replaced. False when
  // the name is taken or the file cannot be written.
  virtual bool CreateNewFile(const std::string& path, const std::string& bytes) = 0;
};

// The running system's files.
class RealFileSystem : public FileSystem {
 public:
  bool IsExistingFile(const std::string& path) override;
  std::optional<std::string> ReadWholeFile(const std::string& path) override;
  std::unique_ptr<FileReader> OpenForReading(const std::string& path) override;
  bool WriteWholeFile(const std::string& path, const std::string& bytes) override;
  bool WriteWholeFileFrom(const std::string& path, const BytesSource& source) override;
  bool CreateNewFile(const std::string& path, const std::string& bytes) override;
};
