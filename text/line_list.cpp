#include "text/line_list.h"

#include <algorithm>

void LineList::Append(std::string line) {
  added_.push_back(std::make_shared<const std::string>(std::move(line)));
  lines_.push_back(*added_.back());
}

void LineList::Clear() {
  lines_.clear();
  added_.clear();
  text_.reset();
}

void LineList::SetLine(std::size_t i, std::string text) {
  added_.push_back(std::make_shared<const std::string>(std::move(text)));
  lines_[i] = *added_.back();
}

void LineList::Delete(std::size_t i) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string LineList::JoinedText() const {
  std::size_t size = 0;
  for (std::string_view line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::string_view line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void LineList::SetText(std::string_view text) {
  // The copy is made before the old text goes: text may be a view into it.
  TakeText(std::string(text.substr(0, text.find('\0'))));
}

void LineList::TakeText(std::string owned) {
  const std::size_t nul = owned.find('\0');
  if (nul != std::string::npos) owned.resize(nul);
  Clear();
  text_ = std::make_shared<const std::string>(std::move(owned));
  const std::string_view text = *text_;
  // Every break holds a CR or an LF or both, so the larger count of the two
  // is at most the number of lines: the views are allocated once, never
  // more than one too many.
  const auto crs = std::count(text.begin(), text.end(), '\r');
  const auto lfs = std::count(text.begin(), text.end(), '\n');
  lines_.reserve(static_cast<std::size_t>(std::max(crs, lfs)) + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines_.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      end += 2;
    else
      end += 1;
    start = end;
  }
}

bool NameOfLine(std::string_view line, std::string_view& name) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  name = line.substr(0, eq);
  return true;
}

int LineList::FindText(std::string_view wanted, const CaseInsensitiveEquals& equals) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (equals(lines_[i], wanted)) return static_cast<int>(i);
  return -1;
}

int LineList::FindName(std::string_view wanted, const CaseInsensitiveEquals& equals) const {
  std::string_view name;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (NameOfLine(lines_[i], name) && equals(name, wanted)) return static_cast<int>(i);
  return -1;
}

std::string LineList::ValueOf(std::size_t i) const {
  const std::string_view line = lines_[i];
  const std::size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}
