// What the program learns about itself, from the platform's calls.
#include "platform/process_context.h"
#include "system/real_system.h"

std::vector<Argument> RealStartup::Arguments() { return arguments_; }

std::string RealStartup::OwnProgramPath() { return platform::OwnProgramPath(); }

bool RealStartup::IsFullPath(const std::string& path) { return platform::IsFullPath(path); }

std::optional<std::string> RealStartup::FullPathOf(const std::string& relative) {
  return platform::FullPathOf(relative);
}
