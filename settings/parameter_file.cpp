#include "settings/parameter_file.h"

#include <optional>

#include "text/line_list.h"
#include "text/line_splitter.h"

namespace {

// Real parameter files hold a few lines; a huge one (a sparse file of
// gigabytes) is looked into only this far.
constexpr std::size_t kLookedInto = std::size_t{1} << 20;

}  // namespace

std::string ReadIndexerParameters(System& system, const std::string& settings_base,
                                  std::string_view key, const std::string& default_text) {
  const std::string path = settings_base + ".ini";

  // Only a missing or empty file may be (re)written: anything else is the
  // user's, even when it cannot be read now (a pipe or a device in its place
  // included) or is in an encoding we do not understand.
  const bool exists = system.files.IsExistingFile(path);
  bool empty = false;
  std::optional<std::string> value;
  bool whole = false;
  if (const std::optional<std::string> text =
          exists ? ReadFilePrefix(system.files, path, kLookedInto, &whole) : std::nullopt) {
    std::string_view name;
    LineSplitter split([&](std::string_view line) {
      if (!NameOfLine(line, name) || !system.text.equals_ignoring_case(name, key)) return true;
      value = std::string(line.substr(name.size() + 1));
      return false;
    });
    // Where the file runs past the bound, its last line there is no line:
    // it is not split off.
    split.Put(*text, /*last=*/whole);
    empty = whole && text->empty();
  }

  // A failed write is no failure of the job: the defaults serve from memory.
  // A missing file is only created where no other run has made one
  // meanwhile; an empty one is replaced.
  WriteOptions options;
  options.durable = true;
  if (!exists) {
    options.only_where_none = true;
    WriteWholeFile(system.files, path, default_text, options);
  } else if (empty) {
    WriteWholeFile(system.files, path, default_text, options);
  }
  return value.value_or(std::string());
}
