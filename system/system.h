#pragma once

#include "system/event_log.h"
#include "system/file_system.h"
#include "system/tools.h"
#include "system/turns.h"
#include "system/user_interface.h"
#include "text/text_rules.h"

// The system services one run works with. The program hands in the real
// ones (system/real_system.h); tests hand in fakes.
struct System {
  FileSystem& files;
  Tools& tools;
  UserInterface& ui;
  const TextRules& text;
  EventLog& log;
  Turns& turns;
};
