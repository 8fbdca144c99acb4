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
  std::string error;                       // for kUsageError: what was wrong, one line (German)
  std::vector<platform::Argument> videos;  // for kRun, in the order given
};

// c1: the character set's controls beyond C0 and DEL, written out where an
// option is echoed in the error.
Options ParseOptions(std::vector<platform::Argument> arguments, C1Controls c1);

// What --help says that is true of this program where it runs.
struct UsageFacts {
  std::string program;      // the name it is started by ("vidbinder")
  std::string folder;       // its own folder, ending in "/"; "" where it cannot tell
  std::string settings;     // its settings files' base name ("vidbinder")
  std::string log;          // its log's path as the user reads it; "" for none
  std::string sample_file;  // the name of the built-in template's sample
};

// The usage, for --help, in German, each line of its own words at most 80
// columns wide.
std::string UsageText(const UsageFacts& facts);
