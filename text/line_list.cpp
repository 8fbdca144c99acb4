#include "text/line_list.h"

#include <algorithm>
#include <cstring>

namespace {

// The first line of text for which matches holds.
template <class Matches>
std::optional<FoundLine> FindLine(std::string_view text, const Matches& matches) {
  std::optional<FoundLine> found;
  std::size_t index = 0;
  ForEachLine(text, [&](std::string_view line) {
    if (matches(line)) found = FoundLine{index, line};
    ++index;
    return !found;
  });
  return found;
}

}  // namespace

bool ForEachLine(std::string_view text, const std::function<bool(std::string_view)>& each_line) {
  text = text.substr(0, text.find('\0'));
  // The next CR and the next LF are each found with memchr, which reads many
  // bytes at a time, and each is sought again only once it has been passed,
  // so every byte is read at most twice.
  const char* const end = text.data() + text.size();
  const auto next = [end](const char* from, char byte) {
    if (from == end) return end;
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* start = text.data();
  const char* cr = next(start, '\r');
  const char* lf = next(start, '\n');
  while (start < end) {
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const char* const line_end = std::min(cr, lf);
    if (!each_line(std::string_view(start, static_cast<std::size_t>(line_end - start))))
      return false;
    if (line_end == end) break;
    start = line_end + 1;
    if (line_end == cr && start < end && *start == '\n') ++start;  // CR LF is one break
  }
  return true;
}

void LineList::Delete(std::size_t i) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string LineList::JoinedText() const {
  std::string text;
  for (const std::string& line : lines_) text.append(line).append("\r\n");
  return text;
}

void LineList::SetText(std::string_view text) {
  lines_.clear();
  ForEachLine(text, [this](std::string_view line) {
    lines_.emplace_back(line);
    return true;
  });
}

std::optional<std::string_view> NameOfLine(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return line.substr(0, eq);
}

std::optional<FoundLine> FindLineByText(std::string_view text, std::string_view wanted,
                                        const CaseInsensitiveEquals& equals) {
  return FindLine(text, [&](std::string_view line) { return equals(line, wanted); });
}

std::optional<FoundLine> FindLineByName(std::string_view text, std::string_view name,
                                        const CaseInsensitiveEquals& equals) {
  return FindLine(text, [&](std::string_view line) {
    const std::optional<std::string_view> line_name = NameOfLine(line);
    return line_name && equals(*line_name, name);
  });
}
