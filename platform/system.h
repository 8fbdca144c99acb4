#pragma once

#include "platform/file_system.h"
#include "platform/process_launcher.h"
#include "platform/user_interface.h"
#include "text/text_rules.h"

// The system services one run works with. The program hands in the real
// ones; tests hand in fakes.
struct System {
  FileSystem& files;
  ProcessLauncher& processes;
  UserInterface& ui;
  const TextRules& text;
};
