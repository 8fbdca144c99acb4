#pragma once

// Folders with stand-in tools that record how they were run, on the
// running system or on the fakes, for the tools' contract table.

#include <memory>
#include <string>
#include <vector>

#include "system/tools.h"

class ProgramWorld {
 public:
  virtual ~ProgramWorld() = default;

  virtual Tools& tools() = 0;

  // A new folder of that name; its path ends in the separator.
  virtual std::string Folder(const std::string& name) = 0;

  // What a stand-in writes on each stream before it ends.
  struct Said {
    std::string output, errors;
  };
  // A stand-in program file_name in folder that records each run, says
  // what said holds (where it says anything, it then goes on for a moment)
  // and exits with exit_code; its path.
  virtual std::string AddProgram(const std::string& folder, const std::string& file_name,
                                 int exit_code = 0, const Said& said = {}) = 0;

  // A command script file_name in folder, where the world's system has them
  // (Windows); "" where it has none.
  virtual std::string AddCommandScript(const std::string& folder, const std::string& file_name) = 0;

  struct Run {
    std::vector<std::string> words;  // the arguments after the program itself
    std::string directory;           // its working directory, ending in the separator
  };
  // The runs of the program at path, after waiting up to a few seconds for
  // at least count of them (a started program is not waited for).
  virtual std::vector<Run> RunsOf(const std::string& path, std::size_t count) = 0;

  // The system's search path holds folder from now on, and beside it at
  // most the system's own folders.
  virtual void SetSearchPath(const std::string& folder) = 0;
  // The process's current directory is folder from now on.
  virtual void MoveToDirectory(const std::string& folder) = 0;
  // Whether what a tool says is heard here (not on Windows, where a tool
  // keeps its own console).
  virtual bool HearsStreams() const = 0;
};

// The running system's, in a fresh scratch folder; the search path and the
// current directory are restored when it goes.
std::unique_ptr<ProgramWorld> MakeRealProgramWorld();
