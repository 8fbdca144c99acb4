#include "settings/parameter_file.h"

#include "platform/text_rules.h"
#include "text/line_list.h"

namespace {

// Real parameter files hold a few lines; a huge one (a sparse file of
// gigabytes) is looked into only this far.
constexpr std::size_t kLookedInto = std::size_t{1} << 20;

// The lines of a text read no further than the bound: where it was cut,
// its last line there is no line.
std::string WholeLines(std::string text, bool whole) {
  if (!whole) text.resize(text.find_last_of("\r\n") + 1);  // npos + 1 == 0
  return text;
}

// What could not be written into a file, and why, in the log: "kann <what>
// nicht in <path> <verb>: <the system's words>"; what is own words in ASCII
// with bytes of the file (a line), named exactly as a whole. The start goes
// on with what it holds in memory.
void LogNotWritten(System& system, const std::string& what, const char* verb,
                   const platform::Failure& failure) {
  const auto named = [](const std::string& bytes) {
    return platform::Utf8OfExact(platform::ExactOf(bytes));
  };
  const std::string reason =
      platform::DescribeSystemError(failure.reason, platform::ExactOf(failure.path));
  system.log.Write("kann " + named(what) + " nicht in " + named(failure.path) + " " + verb +
                   (reason.empty() ? "" : ": " + platform::Utf8OfExact(reason)));
}

}  // namespace

bool ParameterFile::WriteKeepingALink(const std::string& bytes, const std::string& what,
                                      const char* verb) {
  // A parameter file kept as a link (to the user's own settings elsewhere)
  // stays one: the file it leads to is written, the same safe way.
  const platform::Result<std::string> target = system_.files.FinalPath(path_);
  WriteOptions options;
  options.durable = true;
  const platform::Result<void> written =
      target ? WriteWholeFile(system_.files, *target, bytes, options) : target.failure();
  if (!written) LogNotWritten(system_, what, verb, written.failure());
  return static_cast<bool>(written);
}

const std::string& ParameterFile::Text() {
  if (text_) return *text_;
  // Only a missing or empty file may be (re)written: anything else is the
  // user's, even when it cannot be read now (a pipe or a device in its place
  // included) or is in an encoding we do not understand.
  const bool exists = system_.files.IsExistingFile(path_);
  std::optional<FilePrefix> read =
      exists ? ReadFilePrefix(system_.files, path_, kLookedInto) : std::nullopt;
  if (!exists || (read && read->whole && read->bytes.empty())) {
    // A failed write is no failure of the job: the defaults serve from
    // memory. A missing file is only created where no other run has made
    // one meanwhile; an empty one is replaced.
    if (exists) {
      extendable_ = WriteKeepingALink(default_text_, "die Standardzeilen", "schreiben");
    } else {
      WriteOptions options;
      options.durable = true;
      options.only_where_none = true;
      extendable_ = static_cast<bool>(WriteWholeFile(system_.files, path_, default_text_, options));
    }
    text_ = default_text_;
    return *text_;
  }
  Keep(std::move(read));
  return *text_;
}

void ParameterFile::Keep(std::optional<FilePrefix> read) {
  // A file with a NUL is in another encoding: its bytes are never added to.
  extendable_ = read && read->whole && read->bytes.find('\0') == std::string::npos;
  text_ = read ? WholeLines(std::move(read->bytes), read->whole) : std::string();
}

std::optional<std::string> ParameterFile::ValueIfGiven(std::string_view key) {
  if (!text_) {
    // A missing or empty file gives no line, and stays for Text() to make.
    if (!system_.files.IsExistingFile(path_)) return std::nullopt;
    std::optional<FilePrefix> read = ReadFilePrefix(system_.files, path_, kLookedInto);
    if (read && read->whole && read->bytes.empty()) return std::nullopt;
    Keep(std::move(read));
  }
  const std::optional<FoundLine> found =
      FindLineByName(*text_, key, system_.text.equals_ignoring_case);
  if (!found || found->Value().empty()) return std::nullopt;
  return std::string(found->Value());
}

std::string ParameterFile::Value(std::string_view key) {
  const std::optional<FoundLine> found =
      FindLineByName(Text(), key, system_.text.equals_ignoring_case);
  return found ? std::string(found->Value()) : std::string();
}

std::optional<std::string> ParameterFile::Line(std::string_view key) {
  const std::optional<FoundLine> found =
      FindLineByName(Text(), key, system_.text.equals_ignoring_case);
  if (!found) return std::nullopt;
  return std::string(found->line);
}

std::string ParameterFile::ValueAddedWhereMissing(std::string_view key,
                                                  std::string_view added_value) {
  const std::string& text = Text();
  if (const std::optional<FoundLine> found =
          FindLineByName(text, key, system_.text.equals_ignoring_case)) {
    return found->Value().empty() ? std::string(added_value) : std::string(found->Value());
  }
  AddLine(key, std::string(key) + "=" + std::string(added_value));
  return std::string(added_value);
}

namespace {

// text, a break after its last line if it lacks one, then line.
std::string WithLine(std::string text, const std::string& line) {
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  return text += line + "\r\n";
}

}  // namespace

void ParameterFile::AddLine(std::string_view key, const std::string& line) {
  if (!extendable_) return;
  // What this start goes by stays what it read; the line is added to the
  // file's bytes as they are now, which may have been edited, or given the
  // line by another start, while an indexer ran.
  const std::optional<FilePrefix> now = system_.files.IsExistingFile(path_)
                                            ? ReadFilePrefix(system_.files, path_, kLookedInto)
                                            : std::nullopt;
  text_ = WithLine(std::move(*text_), line);
  if (!now || !now->whole || now->bytes.find('\0') != std::string::npos ||
      FindLineByName(now->bytes, key, system_.text.equals_ignoring_case))
    return;
  WriteKeepingALink(WithLine(now->bytes, line), "die Zeile " + line, "eintragen");
}
