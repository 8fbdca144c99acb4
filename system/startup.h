#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process_context.h"

using platform::Argument;

// What the program learns about itself when it starts.
class Startup {
 public:
  virtual ~Startup() = default;

  // The arguments after the program itself, empty ones left out.
  virtual std::vector<Argument> Arguments() = 0;

  // The full path of the program's own file; "" when the system cannot say.
  virtual std::string OwnProgramPath() = 0;

  // Whether path is full, and a relative one made full against the current
  // directory; nullopt when it cannot be.
  virtual bool IsFullPath(const std::string& path) = 0;
  virtual std::optional<std::string> FullPathOf(const std::string& relative) = 0;
};
