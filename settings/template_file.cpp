#include "settings/template_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/filled_lines.h"
#include "text/line_list.h"

namespace {

// Splits the whole file into lines for split; false when it could not be
// read or split's sink stopped.
bool SplitFile(FileReader& file, LineSplitter& split) {
  return file.ReadFromStart([&split](std::string_view block) { return split.Put(block); }) &&
         split.Put(std::string_view(), /*last=*/true);
}

// Where the directive stands in a template.
struct DirectiveLine {
  std::size_t lines = 0;
  std::optional<std::size_t> index;
  bool whole = false;  // the line is the name alone
  std::string value;   // after its "=" otherwise
  // Where the file is its own joined text (every line ended by CR LF): the
  // bytes of the directive line and its break.
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  bool joined_as_is = false;
  std::uint64_t joined_size = 0;  // the lines read, each with CR LF
};

// The directive line: the first whose whole text is the directive's name,
// else the first whose name is; one pass over the lines for both searches.
// nullopt when the file could not be read.
std::optional<DirectiveLine> FindDirectiveLine(FileReader& file, std::string_view name,
                                               const CaseInsensitiveEquals& equals) {
  DirectiveLine found;
  std::uint64_t offset = 0;  // of the line, where every line before it ends in CR LF
  std::string_view line_name;
  LineSplitter split([&](std::string_view line) {
    const std::size_t i = found.lines++;
    if (!found.whole) {
      if (equals(line, name)) {
        found.index = i;
        found.whole = true;
      } else if (!found.index && NameOfLine(line, line_name) && equals(line_name, name)) {
        found.index = i;
        found.value = std::string(line.substr(line_name.size() + 1));
      }
      if (found.index == i) {
        found.start = offset;
        found.size = line.size() + 2;
      }
    }
    offset += line.size() + 2;
    return true;
  });
  if (!SplitFile(file, split)) return std::nullopt;
  found.joined_as_is = split.JoinedAsIs();
  found.joined_size = offset;
  return found;
}

// The first size bytes of file, those from cut_start to cut_end left out,
// read anew each time. Bytes written to the file after the first size are
// no part of it.
BytesSource FileBytesWithout(const std::shared_ptr<FileReader>& file, std::uint64_t size,
                             std::uint64_t cut_start, std::uint64_t cut_end) {
  return [file, size, cut_start, cut_end](const BytesSink& put) {
    std::uint64_t at = 0;  // the file offset of the block
    return file->ReadFromStart([&](std::string_view block) {
      const std::uint64_t block_start = at;
      if (block_start >= size) return true;
      block = block.substr(0, static_cast<std::size_t>(size - block_start));
      at += block.size();
      if (at <= cut_start || block_start >= cut_end) return put(block);
      const std::size_t before = cut_start > block_start ? cut_start - block_start : 0;
      const std::size_t after = cut_end < at ? cut_end - block_start : block.size();
      return (before == 0 || put(block.substr(0, before))) &&
             (after == block.size() || put(block.substr(after)));
    });
  };
}

}  // namespace

std::optional<ScriptTemplate> LoadTemplateFile(System& system, const std::string& settings_base,
                                               const WrapperDirective& directive) {
  const std::string path = settings_base + ".txt";
  if (!system.files.IsExistingFile(path)) return std::nullopt;
  std::shared_ptr<FileReader> file = system.files.OpenForReading(path);
  if (!file) return std::nullopt;
  const std::optional<DirectiveLine> found =
      FindDirectiveLine(*file, directive.name, system.text.equals_ignoring_case);
  if (!found || found->lines == 0) return std::nullopt;

  ScriptTemplate result;
  if (found->index)
    result.avi_maker = found->whole ? std::string(directive.default_program) : found->value;
  // The script's text: the file read again, the directive line left out.
  if (found->joined_as_is) {
    // The file's own bytes are the joined lines: they are handed on as they
    // are read, with no splitting and joining.
    const std::uint64_t cut_start = found->index ? found->start : 0;
    const std::uint64_t cut_end = found->index ? found->start + found->size : 0;
    result.text = FileBytesWithout(file, found->joined_size, cut_start, cut_end);
  } else {
    const std::optional<std::size_t> skipped = found->index;
    result.text = JoinedLines([file, skipped](const LineSink& each_line) {
      std::size_t i = 0;
      LineSplitter split([&](std::string_view line) { return i++ == skipped || each_line(line); });
      return SplitFile(*file, split);
    });
  }
  return result;
}
