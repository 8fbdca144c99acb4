#include "text/line_list.h"

void LineList::Delete(std::size_t i) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string LineList::JoinedText() const {
  std::size_t size = 0;
  for (const std::string& line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void LineList::SetText(std::string_view text) {
  lines_.clear();
  text = text.substr(0, text.find('\0'));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines_.emplace_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      end += 2;
    else
      end += 1;
    start = end;
  }
}

int LineList::FindText(std::string_view wanted, const CaseInsensitiveEquals& equals) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (equals(lines_[i], wanted)) return static_cast<int>(i);
  return -1;
}

int LineList::FindName(std::string_view wanted, const CaseInsensitiveEquals& equals) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::size_t eq = lines_[i].find('=');
    if (eq != std::string::npos && equals(std::string_view(lines_[i]).substr(0, eq), wanted))
      return static_cast<int>(i);
  }
  return -1;
}

std::string LineList::ValueOf(std::size_t i) const {
  const std::string& line = Line(i);
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}
