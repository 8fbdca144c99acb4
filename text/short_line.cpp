#include "text/short_line.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::string_view kSeparator = ": ";
constexpr std::string_view kCut = "...";
// No part is cut shorter than this: a few bytes of its start and end.
constexpr std::size_t kShortestCut = 16;

bool ContinuesACharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// part cut to at most length bytes by taking out its middle.
std::string CutInTheMiddle(std::string_view part, std::size_t length) {
  if (part.size() <= length) return std::string(part);
  if (length < kCut.size()) return std::string();
  const std::size_t kept = length - kCut.size();
  std::size_t head = kept / 2;
  while (head > 0 && ContinuesACharacter(part[head])) --head;
  std::size_t tail = part.size() - (kept - head);
  while (tail < part.size() && ContinuesACharacter(part[tail])) ++tail;
  std::string cut(part.substr(0, head));
  cut += kCut;
  cut += part.substr(tail);
  return cut;
}

}  // namespace

std::string ShortenedLine(std::string_view line, std::size_t limit) {
  if (line.size() <= limit) return std::string(line);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(kSeparator, start);
    parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + kSeparator.size();
  }
  const std::size_t separators = (parts.size() - 1) * kSeparator.size();
  // The longest a part may stay: the most that lets the parts, each cut to
  // it where longer, fit together.
  auto length_with = [&](std::size_t most) {
    std::size_t length = separators;
    for (const std::string_view part : parts) length += std::min(part.size(), most);
    return length;
  };
  if (separators >= limit || length_with(kShortestCut) > limit) return CutInTheMiddle(line, limit);
  std::size_t low = kShortestCut, high = line.size();
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    if (length_with(middle) <= limit)
      low = middle;
    else
      high = middle - 1;
  }
  std::string shortened;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) shortened += kSeparator;
    shortened += CutInTheMiddle(parts[i], low);
  }
  return shortened;
}
