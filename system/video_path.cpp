#include "system/video_path.h"

#include "text/text_ops.h"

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

// Whether path names a stream of a file ("C:\v\clip.mkv:x"), where a
// colon is a drive's only: "C:\v", "C:v", "\\?\C:\v". The script
// would be written into the video itself.
bool NamesAStream(std::string_view path, const PathSyntax& syntax) {
  if (syntax.folder_ends.find(':') == std::string_view::npos) return false;
  auto letter = [&](std::size_t at) {
    const char c = at < path.size() ? path[at] : '\0';
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  std::size_t drive = 1;
  if (path.size() >= 4 && syntax.separators.find(path[0]) != std::string_view::npos &&
      syntax.separators.find(path[1]) != std::string_view::npos &&
      (path[2] == '?' || path[2] == '.') &&
      syntax.separators.find(path[3]) != std::string_view::npos)
    drive = 5;
  for (std::size_t at = path.find(':'); at != std::string_view::npos; at = path.find(':', at + 1))
    if (at != drive || !letter(drive - 1)) return true;
  return false;
}

}  // namespace

platform::Result<std::string> VideoPathOf(const Argument& argument, const Startup& startup,
                                          const PathSyntax& syntax) {
  const auto refused = [&argument](const char* why) {
    return platform::Failure{"use", argument.bytes, {0, why}};
  };
  if (!argument.spelled) return refused(kNameNotInTheCodePage);
  std::optional<std::string> path = argument.bytes;
  if (!IsFullPath(argument.bytes, syntax)) {
    path = startup.full_path_of ? startup.full_path_of(argument.bytes) : std::nullopt;
    if (!path) return refused(kNoCurrentFolder);
  }
  // A Windows command line never passes a quote or a control byte on, and
  // DEL is an ordinary byte of a Windows file name.
  if (syntax.arguments_may_hold_quotes_and_control_bytes && !CarriedAsItIs(*path))
    return refused(kQuoteOrControl);
  if (NamesAStream(*path, syntax)) return refused(kAStream);
  return std::move(*path);
}
