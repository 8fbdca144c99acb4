#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

class FileSystem;

// A file that could not be read or written.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An ordered list of byte-string lines: the job's one work list. Nothing is
// ever trimmed; duplicates and empty lines are kept.
class LineList {
 public:
  // Replaces the content with the lines of the existing file at path and
  // returns the file's size in bytes. Throws FileError when it cannot be
  // read; the content is then unchanged.
  std::size_t ReadFile(FileSystem& files, const std::string& path);

  // Writes the joined text to path, replacing the file. Throws FileError.
  void WriteFile(FileSystem& files, const std::string& path) const;

  std::size_t Count() const { return lines_.size(); }
  void Append(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }
  const std::string& Line(std::size_t i) const { return lines_.at(i); }
  void SetLine(std::size_t i, std::string text) { lines_.at(i) = std::move(text); }
  void Delete(std::size_t i);

  // Every line followed by CR LF.
  std::string JoinedText() const;

  // Splits text at CR, LF or CR LF (LF CR is two breaks). A break at the end
  // starts no further line; the first NUL byte ends the text.
  void SetText(std::string_view text);

  // Index of the first line whose whole text equals wanted, or -1.
  int FindText(std::string_view wanted, const CaseInsensitiveEquals& equals) const;

  // Index of the first line whose name (text before the first "=") equals
  // wanted, or -1. A line without "=" has no name.
  int FindName(std::string_view wanted, const CaseInsensitiveEquals& equals) const;

  // Everything after the first "=" of line i; "" when it has none.
  std::string ValueOf(std::size_t i) const;

 private:
  std::vector<std::string> lines_;
};
