#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_rules.h"
#include "system/event_log.h"
#include "system/file_system.h"
#include "system/kept_indexes.h"
#include "system/tools.h"
#include "system/turns.h"
#include "system/user_interface.h"
#include "text/text_rules.h"

using platform::Argument;

// The system services one run works with. The program hands in the real
// ones; tests hand in fakes.
struct System {
  FileSystem& files;
  Tools& tools;
  UserInterface& ui;
  const TextRules& text;
  EventLog& log;
  Turns& turns;
  KeptIndexes& kept;
};

// What the program learns about itself when it starts.
struct Startup {
  // The arguments after the program itself, empty ones left out.
  std::vector<Argument> arguments;
  // The full path of the program's own file; nullopt where the system
  // cannot say.
  std::optional<std::string> own_path;
  // relative made full against the current folder; nullopt where it cannot
  // be (the folder cannot be named).
  std::function<std::optional<std::string>(const std::string& relative)> full_path_of;
};
