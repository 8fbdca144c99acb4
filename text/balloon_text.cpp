#include "text/balloon_text.h"

#include "text/shown_line.h"

namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";  // "…", one unit

// The bytes and the UTF-16 units of the character at text[at].
struct Character {
  std::size_t bytes;
  std::size_t units;
};

Character CharacterAt(std::string_view text, std::size_t at) {
  const std::size_t length = Utf8CharacterAt(text, at);
  if (length == 0) return {1, 1};
  return {length, length == 4 ? std::size_t{2} : std::size_t{1}};
}

// text within units: as it is where it fits, else its start and its end
// with "…" between, the start one unit longer where the units are odd.
std::string CutInMiddle(std::string_view text, std::size_t units) {
  if (Utf16Units(text) <= units) return std::string(text);
  if (units == 0) return std::string();
  std::vector<Character> characters;
  for (std::size_t at = 0; at < text.size(); at += characters.back().bytes)
    characters.push_back(CharacterAt(text, at));
  const std::size_t kept = units - 1;
  std::size_t head_units = 0, head_bytes = 0, first_of_tail = 0;
  for (; first_of_tail < characters.size(); ++first_of_tail) {
    const Character& c = characters[first_of_tail];
    if (head_units + c.units > (kept + 1) / 2) break;
    head_units += c.units;
    head_bytes += c.bytes;
  }
  // The end gets what the start left over.
  std::size_t tail_units = 0, tail_bytes = 0;
  for (std::size_t i = characters.size(); i > first_of_tail; --i) {
    const Character& c = characters[i - 1];
    if (tail_units + c.units > kept - head_units) break;
    tail_units += c.units;
    tail_bytes += c.bytes;
  }
  return std::string(text.substr(0, head_bytes)) + kEllipsis +
         std::string(text.substr(text.size() - tail_bytes));
}

// A failure's line within units: the name before its first ": " keeps at
// most half of them, the rest of the line loses its middle, so that the
// end (the system's words, what to do) stays.
std::string ShortLine(const std::string& line, std::size_t units) {
  // Below this a name and its ": " leave no room worth cutting for.
  constexpr std::size_t kSmallest = 8;
  if (Utf16Units(line) <= units) return line;
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos || units < kSmallest) return CutInMiddle(line, units);
  const std::string name = CutInMiddle(std::string_view(line).substr(0, colon), units / 2);
  return name + ": " +
         CutInMiddle(std::string_view(line).substr(colon + 2), units - Utf16Units(name) - 2);
}

std::string More(std::size_t count) {
  return "und " + std::to_string(count) + (count == 1 ? " weiterer" : " weitere");
}

}  // namespace

std::size_t Utf16Units(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Character c = CharacterAt(text, at);
    units += c.units;
    at += c.bytes;
  }
  return units;
}

BalloonText BalloonTextOf(const std::vector<std::string>& failures, const BalloonLayout& layout) {
  BalloonText text;
  text.title =
      CutInMiddle("Vidbinder: " + std::to_string(failures.size()) + " Fehler", layout.title_units);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < failures.size() && i < layout.named; ++i)
    lines.push_back(
        ShortLine(failures[i].empty() ? "fehlgeschlagen" : failures[i], layout.line_units));
  const auto body_of = [&](std::size_t named) {
    std::string body;
    const auto add = [&body](const std::string& line) {
      if (!body.empty()) body += '\n';
      body += line;
    };
    for (std::size_t i = 0; i < named; ++i) add(lines[i]);
    if (failures.size() > named) add(More(failures.size() - named));
    if (!layout.details.empty()) add(layout.details);
    return body;
  };
  std::size_t named = lines.size();
  text.body = body_of(named);
  while (named > 0 && Utf16Units(text.body) > layout.body_units) text.body = body_of(--named);
  text.body = CutInMiddle(text.body, layout.body_units);
  return text;
}
