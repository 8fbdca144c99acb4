#pragma once

#include <string>
#include <string_view>

#include "text/lead_bytes.h"
#include "text/text_ops.h"
#include "text/text_rules.h"

// Where the running executable lies. The indexing tools and the settings
// files are looked for in dir.
struct ProgramLocation {
  std::string dir;        // up to and including the last separator; "" if none
  std::string file_name;  // the rest: the executable's name with its extension
};

// Splits the executable's full path at its last separator. A drive colon or
// the other slash does not count, nor, where a separator can end a
// double-byte character (Windows), a separator byte that is the second half
// of one: the path is then walked from its start character by character, as
// every other path rule walks it. A POSIX "/" is always a separator.
inline ProgramLocation LocateProgram(std::string_view executable_path, const PathSyntax& syntax,
                                     const LeadBytes& lead = LeadBytes()) {
  const LeadBytes no_lead_bytes;
  const std::size_t dir_length =
      FolderLength(executable_path, std::string_view(&syntax.directory_separator, 1),
                   syntax.separator_may_end_a_character ? lead : no_lead_bytes);
  return {std::string(executable_path.substr(0, dir_length)),
          std::string(executable_path.substr(dir_length))};
}
