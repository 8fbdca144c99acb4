#pragma once

// In-memory stand-ins for the system services, recording what the program
// asked of them.

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/text_fixtures.h"

// Everything one pass of reader hands over; nullopt when it failed.
inline std::optional<std::string> ReadThrough(FileReader* reader) {
  std::string bytes;
  if (!reader || !reader->ReadFromStart([&bytes](std::string_view block) {
        bytes += block;
        return true;
      }))
    return std::nullopt;
  return bytes;
}

// Hands over a copy of a file's bytes, taken when it was opened, in small
// blocks: lines then cross blocks as they do in large files.
class MemoryFileReader : public FileReader {
 public:
  MemoryFileReader(std::string bytes, std::size_t block_size)
      : bytes_(std::move(bytes)), block_size_(block_size) {}
  bool ReadFromStart(const BytesSink& put) override {
    for (std::size_t at = 0; at < bytes_.size(); at += block_size_)
      if (!put(std::string_view(bytes_).substr(at, block_size_))) return false;
    return true;
  }

 private:
  std::string bytes_;
  std::size_t block_size_;
};

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;  // exist, but reading fails
  std::set<std::string> unwritable;  // writing fails
  std::vector<std::string> written;  // paths, in the order written
  std::size_t read_block_size = 3;   // of the files opened for reading
  // Files that another program creates just before this one tries to.
  std::map<std::string, std::string> created_meanwhile;

  bool IsExistingFile(const std::string& path) override { return files.count(path) > 0; }
  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    if (!files.count(path) || unreadable.count(path)) return std::nullopt;
    return files[path];
  }
  std::unique_ptr<FileReader> OpenForReading(const std::string& path) override {
    if (!files.count(path) || unreadable.count(path)) return nullptr;
    return std::make_unique<MemoryFileReader>(files[path], read_block_size);
  }
  bool WriteWholeFile(const std::string& path, const std::string& bytes) override {
    if (unwritable.count(path)) return false;
    files[path] = bytes;
    written.push_back(path);
    return true;
  }
  bool WriteWholeFileFrom(const std::string& path, const BytesSource& source) override {
    if (unwritable.count(path)) return false;
    std::string bytes;
    if (!source([&bytes](std::string_view piece) {
          bytes += piece;
          return true;
        }))
      return false;
    return WriteWholeFile(path, bytes);
  }
  bool CreateNewFile(const std::string& path, const std::string& bytes) override {
    const auto other = created_meanwhile.find(path);
    if (other != created_meanwhile.end()) files[path] = other->second;
    if (files.count(path)) return false;
    return WriteWholeFile(path, bytes);
  }
};

class RecordingLauncher : public ProcessLauncher {
 public:
  struct Ran {
    std::string program, parameters;
    bool operator==(const Ran& other) const {
      return program == other.program && parameters == other.parameters;
    }
  };
  struct Opened {
    std::string program, parameters, directory;
  };
  std::int32_t exit_code = 0;
  bool open_succeeds = true;
  std::vector<Ran> ran;
  std::vector<Opened> opened;

  std::int32_t RunAndWait(const std::string& program, const std::string& parameters) override {
    ran.push_back({program, parameters});
    return exit_code;
  }
  bool OpenMinimised(const std::string& program, const std::string& parameters,
                     const std::string& directory) override {
    opened.push_back({program, parameters, directory});
    return open_succeeds;
  }
};

inline void PrintTo(const RecordingLauncher::Ran& run, std::ostream* out) {
  *out << "{" << run.program << " | " << run.parameters << "}";
}

class ScriptedUserInterface : public UserInterface {
 public:
  struct Box {
    std::string caption, text;
  };
  bool answer_yes = false;
  std::vector<Box> notices, questions;
  int beeps = 0;

  void ShowNotice(const std::string& caption, const std::string& text) override {
    notices.push_back({caption, text});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back({caption, text});
    return answer_yes;
  }
  void DefaultBeep() override { ++beeps; }
};

// A fake system with a program at C:\Tools\Vidbinder.exe.
struct FakeSystem {
  MemoryFileSystem files;
  RecordingLauncher processes;
  ScriptedUserInterface ui;
  TextRules rules = WindowsLikeRules();
  System system{files, processes, ui, rules};
};
