#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/system.h"

// The parameter file beside the program: one "<key>=<parameters>" line per
// indexing tool, among any other lines. Read once per start, when the first
// indexer needs it, and only as far as its first MiB (the lines that end
// there).
//
// A missing file is created with the default lines (only where no other
// run has made one meanwhile), a 0-byte one replaced by them, either way
// written through to the disk, as every later run reads it; a file that
// holds anything, or that is no ordinary file, is never changed, but for
// the line of an indexer the program does not know, which is added to it
// (the file's own bytes kept as they are) where the file could be read
// whole. A file kept as a symbolic link stays one: what it leads to is
// written. No failure leaves this class: the defaults serve from memory,
// and a line the file could not be given is said in the log.
class ParameterFile {
 public:
  // default_text: the lines a new file holds.
  ParameterFile(System& system, std::string path, std::string default_text)
      : system_(system), path_(std::move(path)), default_text_(std::move(default_text)) {}

  // The value of the first line named key (the user's locale's case rules);
  // "" when there is none (or it is empty): the caller's built-in
  // parameters serve then.
  std::string Value(std::string_view key);

  // The first line named key, whole; nullopt where there is none.
  std::optional<std::string> Line(std::string_view key);

  // The value of the first line named key, where the file holds one with a
  // value; nullopt where it holds none. The file is read for it (once, as
  // for Value), but never made or changed: the line is the user's own, for a
  // tool whose parameters the program has built in.
  std::optional<std::string> ValueIfGiven(std::string_view key);

  const std::string& Path() const { return path_; }

  // As Value, for an indexer whose line a new file does not hold: where no
  // line is named key, "<key>=<added_value>" is added to the file and
  // added_value is returned.
  std::string ValueAddedWhereMissing(std::string_view key, std::string_view added_value);

 private:
  // The text (the lines the program may look at), read or made once.
  const std::string& Text();
  // The text of a file that holds anything, as read (read nullopt: it could
  // not be read), kept as what this start goes by.
  void Keep(std::optional<FilePrefix> read);
  // Adds line, named key, to what this start goes by, and at the file's end
  // where the file may be added to: read whole (or made by this start),
  // lines alone, and without a line of that name. A line that could not be
  // written is said in the log.
  void AddLine(std::string_view key, const std::string& line);
  // The existing file made to hold bytes, written at the file its name
  // leads to; false, with a line in the log saying what (of bytes) could
  // not be written there by verb ("kann die Zeile ... nicht in <file>
  // eintragen"), where it was not.
  bool WriteKeepingALink(const std::string& bytes, const std::string& what, const char* verb);

  System& system_;
  const std::string path_;
  const std::string default_text_;
  std::optional<std::string> text_;
  bool extendable_ = false;  // read whole and all lines, or made by this start
};
