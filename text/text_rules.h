#pragma once

#include <functional>
#include <string_view>

#include "text/lead_bytes.h"

// How paths are spelled on the system the program runs on.
struct PathSyntax {
  char directory_separator;      // ends program.dir
  std::string_view name_stops;   // bytes besides "." that end an extension search
};

inline constexpr PathSyntax kWindowsPaths{'\\', "\\:"};
inline constexpr PathSyntax kPosixPaths{'/', "/"};

// Case-insensitive comparison as the user's locale defines it.
using CaseInsensitiveEquals = std::function<bool(std::string_view, std::string_view)>;

// Everything the text operations need to know about the running system.
// The platform layer supplies the real one; tests build their own.
struct TextRules {
  PathSyntax paths = kWindowsPaths;
  LeadBytes lead_bytes;
  CaseInsensitiveEquals equals_ignoring_case;
};
