#pragma once

#include <string>
#include <string_view>

#include "platform/system.h"
#include "text/line_list.h"

// The parameter file beside the program: settings_base + ".ini", one
// name=value line per indexing tool.
//
// Returns the value of the first line named key (case ignored by the
// user's locale), or "" when there is none. A missing or 0-byte file is
// written with default_lines (a missing one only if no other run has
// created it meanwhile); a file that holds anything, or that is no ordinary
// file, is never changed, even when it cannot be read or yields no line, and
// default_lines are then looked in, in memory only. No failure leaves this
// step.
std::string ReadIndexerParameters(System& system, const std::string& settings_base,
                                  std::string_view key, const LineList& default_lines);
