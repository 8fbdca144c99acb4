#pragma once

#include <string>
#include <vector>

#include "platform/text_rules.h"
#include "text/text_rules.h"

// What the POSIX program is asked to do by its arguments (empty ones
// already left out). Before "--", an argument that starts with "-" is an
// option: -h and --help ask for the usage, --version for the version,
// --reindex indexes every video even where its index is fresh (it changes
// how a run goes, not what is done: the first other option still decides),
// anything else is a usage error. Every other argument, and every one after
// "--", is a video. (The Windows program has no options: Explorer never
// passes any.)
struct Options {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  bool reindex = false;
  std::string error;                       // for kUsageError: what was wrong, one line
  std::vector<platform::Argument> videos;  // for kRun, in the order given
};

// c1: the character set's controls beyond C0 and DEL, written out where an
// option is echoed in the error.
Options ParseOptions(std::vector<platform::Argument> arguments, C1Controls c1);

// The usage, for --help; program is the name the program was started by.
std::string UsageText(const std::string& program);
