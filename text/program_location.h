#pragma once

#include <string>
#include <string_view>

// Where the running executable lies. The indexing tools and the settings
// files are looked for in dir.
struct ProgramLocation {
  std::string dir;        // up to and including the last separator; "" if none
  std::string file_name;  // the rest: the executable's name with its extension
};

// Splits the executable's full path at its last separator byte. Single
// bytes are compared; a drive colon or the other slash does not count.
inline ProgramLocation LocateProgram(std::string_view executable_path, char separator) {
  const std::size_t cut = executable_path.rfind(separator);
  if (cut == std::string_view::npos) return {std::string(), std::string(executable_path)};
  return {std::string(executable_path.substr(0, cut + 1)),
          std::string(executable_path.substr(cut + 1))};
}
