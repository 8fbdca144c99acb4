#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

// An ordered list of byte-string lines. Nothing is ever trimmed; duplicates
// and empty lines are kept. Files are read and written by the callers as
// whole texts: SetText or TakeText after a read, JoinedText for a write.
//
// The lines are views into one text that the list holds, not copies of
// their own: a template of many megabytes costs its own size plus a view
// per line. Lines appended or replaced one by one live in a side store.
// Both stores never change once filled, so copies of a list share them.
class LineList {
 public:
  LineList() = default;
  explicit LineList(std::string_view text) { SetText(text); }

  std::size_t Count() const { return lines_.size(); }
  void Append(std::string line);
  void Clear();
  std::string Line(std::size_t i) const { return std::string(lines_[i]); }
  // Line i without a copy; valid while the list lives and keeps the line.
  std::string_view LineView(std::size_t i) const { return lines_[i]; }
  void SetLine(std::size_t i, std::string text);
  // Later lines move up. i must be below Count().
  void Delete(std::size_t i);

  // Every line followed by CR LF.
  std::string JoinedText() const;

  // Splits text at CR, LF or CR LF (LF CR is two breaks). A break at the end
  // starts no further line; the first NUL byte ends the text.
  void SetText(std::string_view text);
  // As SetText, but the list keeps text itself instead of a copy of it.
  void TakeText(std::string owned);

  // Index of the first line whose whole text equals wanted, or -1.
  int FindText(std::string_view wanted, const CaseInsensitiveEquals& equals) const;

  // Index of the first line whose name (text before the first "=") equals
  // wanted, or -1. A line without "=" has no name.
  int FindName(std::string_view wanted, const CaseInsensitiveEquals& equals) const;

  // Everything after the first "=" of line i; "" when it has none.
  std::string ValueOf(std::size_t i) const;

 private:
  // The one text the lines of SetText view, and the side store.
  std::shared_ptr<const std::string> text_;
  std::vector<std::shared_ptr<const std::string>> added_;
  std::vector<std::string_view> lines_;
};

// The name of line (the text before its first "="), or false when it has no "=".
bool NameOfLine(std::string_view line, std::string_view& name);
