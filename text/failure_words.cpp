#include "text/failure_words.h"

#include <algorithm>
#include <vector>

#include "text/shown_line.h"

namespace {

constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kDash = " – ";
// A name cut shorter than this loses what tells it from its neighbours:
// its first 16 characters and its last 15, the extension among them.
constexpr std::size_t kShortestName = 32;
// What failed keeps at least this much where it is cut while a to-do
// stays: below it, the to-do goes first.
constexpr std::size_t kShortestWhat = 24;
// A part after ": " shorter than this says too little alone ("Error: x").
constexpr std::size_t kShortestLastWords = 8;

struct Character {
  std::size_t at, length, width;
};

std::vector<Character> CharactersOf(std::string_view text, Width width) {
  std::vector<Character> characters;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8CharacterAt(text, at);
    const std::size_t units = width == Width::kUtf16Units && length == 4 ? 2 : 1;
    if (length == 0) length = 1;
    characters.push_back({at, length, units});
    at += length;
  }
  return characters;
}

}  // namespace

std::size_t WidthOf(std::string_view text, Width width) {
  std::size_t total = 0;
  for (const Character& c : CharactersOf(text, width)) total += c.width;
  return total;
}

std::string CutInTheMiddle(std::string_view text, std::size_t budget, Width width) {
  if (WidthOf(text, width) <= budget) return std::string(text);
  if (budget == 0) return std::string();
  const std::vector<Character> characters = CharactersOf(text, width);
  const std::size_t kept = budget - 1;  // the ellipsis takes one
  std::size_t head_room = (kept + 1) / 2, tail_room = kept - head_room;
  std::size_t head = 0;  // characters kept at the start
  while (head < characters.size() && characters[head].width <= head_room)
    head_room -= characters[head++].width;
  tail_room += head_room;                // what the start could not use
  std::size_t tail = characters.size();  // the first character kept at the end
  while (tail > head && characters[tail - 1].width <= tail_room)
    tail_room -= characters[--tail].width;
  const std::size_t head_end =
      head == 0 ? 0 : characters[head - 1].at + characters[head - 1].length;
  const std::size_t tail_start = tail == characters.size() ? text.size() : characters[tail].at;
  std::string cut(text.substr(0, head_end));
  cut += kEllipsis;
  cut += text.substr(tail_start);
  return cut;
}

std::string ShortLine(const FailureWords& words, std::size_t budget, Width width) {
  const std::string whole_what = words.what.empty() ? std::string("fehlgeschlagen") : words.what;
  std::string name = words.name, what = whole_what, to_do = words.to_do;
  const auto line = [&] {
    std::string made = name.empty() ? what : name + ": " + what;
    if (!to_do.empty()) made.append(kDash).append(to_do);
    return made;
  };
  const auto over = [&] {
    const std::size_t length = WidthOf(line(), width);
    return length > budget ? length - budget : 0;
  };
  if (over() == 0) return line();
  // The name first, but not below what keeps it recognisable.
  const std::size_t name_width = WidthOf(name, width);
  if (const std::size_t excess = over(); name_width > kShortestName)
    name = CutInTheMiddle(
        name, std::max(kShortestName, name_width > excess ? name_width - excess : 0), width);
  if (over() > 0 && words.what_says_why) to_do.clear();
  // What failed loses its middle; where too little of it would stay
  // beside the to-do, the to-do goes.
  if (const std::size_t excess = over(); excess > 0) {
    const std::size_t what_width = WidthOf(what, width);
    if (what_width >= excess + kShortestWhat || to_do.empty()) {
      what = CutInTheMiddle(what, what_width > excess ? what_width - excess : 0, width);
    } else {
      to_do.clear();
      const std::size_t left = over();
      if (left > 0) what = CutInTheMiddle(whole_what, WidthOf(whole_what, width) - left, width);
    }
  }
  // Only a budget below any name's fits needs this.
  return CutInTheMiddle(line(), budget, width);
}

std::string ShortLastWords(std::string_view words, std::string_view folder) {
  // The last ": " outside quotes. A quote opens only where a word begins
  // ("Can't" holds none) and closes at its own kind.
  std::size_t last = std::string_view::npos;
  char quote = 0;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const char c = words[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    const bool word_begins = at == 0 || words[at - 1] == ' ' || words[at - 1] == '(' ||
                             words[at - 1] == '=' || words[at - 1] == '[';
    if ((c == '\'' || c == '"') && word_begins) {
      quote = c;
    } else if (c == ':' && at + 1 < words.size() && words[at + 1] == ' ') {
      last = at;
    }
  }
  std::string_view part = words;
  if (last != std::string_view::npos &&
      WidthOf(words.substr(last + 2), Width::kCharacters) >= kShortestLastWords)
    part = words.substr(last + 2);
  std::string shown;
  if (folder.empty()) return std::string(part);
  const std::string folder_shown = std::string(kEllipsis) + folder.back();
  for (std::size_t at = 0; at < part.size();) {
    if (part.compare(at, folder.size(), folder) == 0) {
      shown += folder_shown;
      at += folder.size();
    } else {
      shown += part[at++];
    }
  }
  return shown;
}
