#include "system/video_path.h"

namespace {

// Whether path can be written into the script's string literals and the
// tools' command lines as it is: no double quote, no control byte, no DEL.
bool CarriedAsItIs(std::string_view path) {
  for (char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> Refuse(std::string_view* refusal, std::string_view why) {
  if (refusal) *refusal = why;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> VideoPathOf(const Argument& argument, Startup& startup,
                                       const PathSyntax& syntax, std::string_view* refusal) {
  if (!argument.spelled) return Refuse(refusal, "its name cannot be spelled in the code page");
  std::optional<std::string> path = argument.bytes;
  if (!startup.IsFullPath(argument.bytes)) {
    path = startup.FullPathOf(argument.bytes);
    if (!path) return Refuse(refusal, "the current directory cannot be named");
  }
  // A Windows command line never passes a quote or a control byte on, and
  // DEL is an ordinary byte of a Windows file name.
  if (syntax.arguments_may_hold_quotes_and_control_bytes && !CarriedAsItIs(*path))
    return Refuse(refusal, "it holds a double quote or a control character");
  return path;
}
