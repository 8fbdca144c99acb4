#pragma once

#include <string>
#include <string_view>

#include "system/system.h"

// The parameter file beside the program: settings_base + ".ini", one
// name=value line per indexing tool.
//
// Returns the value of the first line named key (case ignored by the
// user's locale) among the lines that end in the file's first MiB, or ""
// when there is none (the caller's built-in parameters serve then); the file is read only as far as
// that needs, up to its first NUL. A missing file is created with default_text (only if no other
// run has created one meanwhile), a 0-byte one is replaced by it, either
// way written through to the disk, as every later run reads it; a file that
// holds anything, or that is no ordinary file, is never changed, even when
// it cannot be read or yields no line. No failure leaves this step.
std::string ReadIndexerParameters(System& system, const std::string& settings_base,
                                  std::string_view key, const std::string& default_text);
