#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

// The rules for the lines of a settings file or a script: a text splits at
// CR, LF or CR LF (LF CR is two breaks), a break at the end starts no
// further line, the first NUL byte ends the text; a line is written back
// followed by CR LF. Nothing is ever trimmed; duplicates and empty lines
// are kept.

// Hands each line of text, in order, to each_line, until it returns false;
// false when it did. A line is a view into text.
bool ForEachLine(std::string_view text, const std::function<bool(std::string_view)>& each_line);

// An ordered list of lines, for texts the program builds itself (the
// built-in template, the default parameter lines).
class LineList {
 public:
  LineList() = default;
  explicit LineList(std::string_view text) { SetText(text); }

  std::size_t Count() const { return lines_.size(); }
  const std::string& Line(std::size_t i) const { return lines_[i]; }
  void Append(std::string line) { lines_.push_back(std::move(line)); }
  void SetLine(std::size_t i, std::string text) { lines_[i] = std::move(text); }
  // Later lines move up. i must be below Count().
  void Delete(std::size_t i);

  // Every line followed by CR LF.
  std::string JoinedText() const;

  // The lines of text, split by the rules above.
  void SetText(std::string_view text);

 private:
  std::vector<std::string> lines_;
};

// The name of line (the text before its first "="); nullopt when it has no
// "=", and so no name.
std::optional<std::string_view> NameOfLine(std::string_view line);

// A line found in a text: its number (from 0) and the line itself, a view
// into the text searched.
struct FoundLine {
  std::size_t index;
  std::string_view line;
  // Everything after the line's first "=".
  std::string_view Value() const { return line.substr(line.find('=') + 1); }
};

// The first line of text whose whole text equals wanted.
std::optional<FoundLine> FindLineByText(std::string_view text, std::string_view wanted,
                                        const CaseInsensitiveEquals& equals);

// The first line of text that has a name equal to name.
std::optional<FoundLine> FindLineByName(std::string_view text, std::string_view name,
                                        const CaseInsensitiveEquals& equals);
