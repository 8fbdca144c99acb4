#include "settings/parameter_file.h"

#include <optional>

#include "text/line_list.h"
#include "text/line_splitter.h"

namespace {

// Real parameter files hold a few lines; a huge one (a sparse file of
// gigabytes) is looked into only this far.
constexpr std::uint64_t kLookedInto = std::uint64_t{1} << 20;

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
  if (const std::unique_ptr<FileReader> file =
          exists ? system.files.OpenForReading(path) : nullptr) {
    std::string_view name;
    LineSplitter split([&](std::string_view line) {
      if (!NameOfLine(line, name) || !system.text.equals_ignoring_case(name, key)) return true;
      value = std::string(line.substr(name.size() + 1));
      return false;
    });
    std::uint64_t seen = 0;
    bool bounded = false;
    const bool read = file->Read([&](std::string_view block) {
      if (block.size() > kLookedInto - seen) {
        // A line that runs past the bound is no line: it is not split off.
        block = block.substr(0, static_cast<std::size_t>(kLookedInto - seen));
        bounded = true;
      }
      seen += block.size();
      return split.Put(block) && !bounded;
    });
    if (read) split.Put(std::string_view(), /*last=*/true);
    empty = read && seen == 0;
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
