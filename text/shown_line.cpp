#include "text/shown_line.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, const char* prefix, unsigned char byte) {
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::size_t Utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

std::string ControlsEscaped(std::string_view text, C1Controls c1) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      if (byte == '\t') {
        out += "\\t";
      } else if (byte == '\n') {
        out += "\\n";
      } else if (byte == '\r') {
        out += "\\r";
      } else {
        AppendHexEscape(out, "\\x", byte);
      }
      ++at;
      continue;
    }
    if (byte < 0x80 || c1 == C1Controls::kNone) {
      out += text[at++];
      continue;
    }
    if (c1 == C1Controls::kBytes || c1 == C1Controls::kEuc) {
      const bool single_shift = c1 == C1Controls::kEuc && (byte == 0x8E || byte == 0x8F);
      if (byte <= 0x9F && !single_shift) {
        AppendHexEscape(out, "\\x", byte);
      } else {
        out += text[at];
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8CharacterAt(text, at);
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      AppendHexEscape(out, "\\u00", static_cast<unsigned char>(text[at + 1]));
    } else if (length == 0 && byte <= 0x9F) {
      AppendHexEscape(out, "\\x", byte);
    } else {
      out.append(text.substr(at, length == 0 ? 1 : length));
    }
    at += length == 0 ? 1 : length;
  }
  return out;
}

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
