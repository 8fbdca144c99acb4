#pragma once

#include <cstdint>
#include <string>

// Starting outside programs. A program is always given by its path (or, for
// OpenMinimised, a bare name) apart from its parameters, so no byte of a
// folder name can change which program runs or what it receives.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Runs program with the parameter string in the caller's environment and
  // current directory and waits for it without a time limit. Windows hands
  // the process the command line "<program>" <parameters>, byte for byte;
  // POSIX runs the path as given and splits only the parameters into words.
  // Returns the exit code as a signed 32-bit value, or -1 when no process
  // was created. A crashed child gives a negative value (Windows: its
  // NTSTATUS code with the top bit set; POSIX: minus the number of the
  // signal that ended it).
  virtual std::int32_t RunAndWait(const std::string& program, const std::string& parameters) = 0;

  // Asks the system to open program with parameters, minimised, in
  // directory, and does not wait. True when the program was started.
  virtual bool OpenMinimised(const std::string& program, const std::string& parameters,
                             const std::string& directory) = 0;
};

class RealProcessLauncher : public ProcessLauncher {
 public:
  std::int32_t RunAndWait(const std::string& program, const std::string& parameters) override;
  bool OpenMinimised(const std::string& program, const std::string& parameters,
                     const std::string& directory) override;
};
