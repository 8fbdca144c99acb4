#pragma once

#include <string>

#include "platform/processes.h"

using platform::ProgramEnd;

// Starting outside programs, in two ways: run and wait, and start. A
// program is always given apart from its parameters, so no byte of a folder
// name can change which program runs or what it receives.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Runs the program at program (a full path, never looked up) with the
  // parameters in the caller's environment and current directory, and
  // waits for it without a time limit. Windows hands the process the
  // command line "<program>" <parameters filled>, byte for byte; POSIX runs
  // the path as given with the words of the pattern, each filled. A program
  // that runs through a command interpreter (on Windows a command script;
  // a shortcut would) gets the words of the pattern, each filled and in
  // quotes (CommandScriptParameters), and does not start (kNotStarted, the
  // error saying why) where its path or a word holds a "%", a "!", a quote
  // or a control character: the interpreter would read them itself.
  virtual ProgramEnd RunAndWait(const std::string& program, const ToolParameters& parameters) = 0;

  // RunAndWait, hearing what the program writes as it comes: its standard
  // error, and its standard output too where output is true. Both still
  // reach this program's own streams unchanged. Windows hears nothing: the
  // program keeps its own console.
  virtual ProgramEnd RunAndWatch(const std::string& program, const ToolParameters& parameters,
                                 bool output, const platform::OutputWatcher& watcher) = 0;

  // What came of a start.
  enum class StartResult {
    kStarted,
    kNotFound,    // no such program where it is looked for
    kNotStarted,  // found, but the system could not start it
    kRefused,     // found, but it would not get the parameters as they are
  };

  // Starts program with the parameter text, minimised, in directory, and
  // does not wait. program is a full path, a path relative to directory, or
  // a bare name looked for in directory first, then where the system
  // registers programs and on its search path, never in the current
  // directory. A program that the system may start through a command
  // interpreter (on Windows anything but an .exe or a .com: a command
  // script, a shortcut) is refused where its path or its parameters hold a
  // "%" or a "!": the interpreter would expand them, and they cannot be
  // escaped for it. *error says why it was not started.
  virtual StartResult Start(const std::string& program, const ToolParameters& parameters,
                            const std::string& directory, SystemError* error = nullptr) = 0;
};
