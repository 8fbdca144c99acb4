#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/startup.h"
#include "text/text_rules.h"

// Whether, and as what path, a video argument can be used: the one place
// that decides it. The tools run elsewhere (the AVI wrapper in the
// program's folder), so a relative path is made full against the current
// directory; and a path the script's string literals or a tool's command
// line could not carry faithfully would make the tools work on some other
// file. nullopt, with *refusal saying why, for a path that cannot be used.
std::optional<std::string> VideoPathOf(const Argument& argument, Startup& startup,
                                       const PathSyntax& syntax, std::string_view* refusal);
