#include "settings/parameter_file.h"

std::string ReadIndexerParameters(System& system, const std::string& settings_base,
                                  std::string_view key, const LineList& default_lines) {
  const std::string path = settings_base + ".ini";

  // Only a missing or empty file may be (re)written: anything else is the
  // user's, even when it cannot be read now (a pipe or a device in its place
  // included) or is in an encoding we do not understand.
  const bool exists = system.files.IsExistingFile(path);
  bool may_write = true;
  LineList lines;
  if (exists) {
    const std::optional<std::string> bytes = system.files.ReadWholeFile(path);
    may_write = bytes && bytes->empty();
    if (bytes) lines.SetText(*bytes);
  }

  if (lines.Count() == 0) {
    lines = default_lines;
    // A failed write is no failure of the job: the defaults in memory serve.
    // A missing file is only created where no other run has made one
    // meanwhile; an empty one is replaced.
    if (may_write && exists) {
      system.files.WriteWholeFile(path, lines.JoinedText());
    } else if (may_write) {
      system.files.CreateNewFile(path, lines.JoinedText());
    }
  }

  const int line = lines.FindName(key, system.text.equals_ignoring_case);
  return line < 0 ? std::string() : lines.ValueOf(static_cast<std::size_t>(line));
}
