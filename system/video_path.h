#pragma once

#include <string>

#include "platform/system_error.h"
#include "system/system.h"
#include "text/text_rules.h"

// Whether, and as what path, a video argument can be used: the one place
// that decides it. The tools run elsewhere (the AVI wrapper in the
// program's folder), so a relative path is made full against the current
// folder; and a path the script's string literals or a tool's command
// line could not carry faithfully would make the tools work on some other
// file. A failure to "use" the argument's bytes, whose reason says why.
platform::Result<std::string> VideoPathOf(const Argument& argument, const Startup& startup,
                                          const PathSyntax& syntax);
