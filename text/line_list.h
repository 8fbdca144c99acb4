#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

// An ordered list of byte-string lines. Nothing is ever trimmed; duplicates
// and empty lines are kept. Files are read and written by the callers as
// whole texts: SetText after a read, JoinedText for a write.
class LineList {
 public:
  LineList() = default;
  explicit LineList(std::string_view text) { SetText(text); }

  std::size_t Count() const { return lines_.size(); }
  void Append(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }
  const std::string& Line(std::size_t i) const { return lines_[i]; }
  void SetLine(std::size_t i, std::string text) { lines_[i] = std::move(text); }
  // Later lines move up. i must be below Count().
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
