#pragma once

#include <optional>
#include <string>

// The file operations the program needs. Expected failures are results;
// the callers decide whether they end the job.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether path names an existing file that is not a directory. Never fails.
  virtual bool IsExistingFile(const std::string& path) = 0;

  // The whole existing file, opened for reading while others may read it
  // too; nullopt when it cannot be opened or read.
  virtual std::optional<std::string> ReadWholeFile(const std::string& path) = 0;

  // Creates or empties the file, opened without sharing, and writes exactly
  // bytes. False when it cannot be created or written.
  virtual bool WriteWholeFile(const std::string& path, const std::string& bytes) = 0;
};

// The running system's files.
class RealFileSystem : public FileSystem {
 public:
  bool IsExistingFile(const std::string& path) override;
  std::optional<std::string> ReadWholeFile(const std::string& path) override;
  bool WriteWholeFile(const std::string& path, const std::string& bytes) override;
};
