#include "text/part_lists.h"

#include <algorithm>

namespace {

// In a PartsPattern, "%%" is a "%" of the pattern's and "%<n>;" part n
// (from 0): "%", digits and ";" are ordinary bytes to every splitting rule,
// and none of them is ever the second half of a double-byte character.
constexpr char kEndOfPart = ';';

std::size_t Searched(std::string_view text) { return std::min(text.find('\0'), text.size()); }

// What stands at i of text (searched up to end): 0 for no placeholder, else
// its second byte ('1', '*' or ',').
char PlaceholderAt(std::string_view text, std::size_t i, std::size_t end) {
  if (text[i] != '%' || i + 1 >= end) return '\0';
  const char next = text[i + 1];
  return next == '1' || next == '*' || next == ',' ? next : '\0';
}

char SeparatorOf(char placeholder) { return placeholder == ',' ? ',' : ' '; }

// The separator of the first list placeholder in unit, or 0 where it holds
// none.
char ListSeparatorIn(std::string_view unit, const LeadBytes& lead) {
  for (std::size_t i = 0; i < unit.size();) {
    const char placeholder = PlaceholderAt(unit, i, unit.size());
    if (placeholder == '*' || placeholder == ',') return SeparatorOf(placeholder);
    i += placeholder ? 2 : lead.CharLength(unit, i);
  }
  return '\0';
}

void AppendPart(std::string& out, std::size_t part) {
  out += '%';
  out += std::to_string(part);
  out += kEndOfPart;
}

// unit as the copy for part: %1 the first part, %* and %, this one, every
// other "%" kept as itself.
void AppendCopy(std::string& out, std::string_view unit, std::size_t part, const LeadBytes& lead) {
  for (std::size_t i = 0; i < unit.size();) {
    const char placeholder = PlaceholderAt(unit, i, unit.size());
    if (placeholder) {
      AppendPart(out, placeholder == '1' ? 0 : part);
      i += 2;
    } else if (unit[i] == '%') {
      out += "%%";
      ++i;
    } else {
      const std::size_t length = lead.CharLength(unit, i);
      out.append(unit, i, length);
      i += length;
    }
  }
}

// The unit repeated for count parts, or once as the first where it names
// no list.
void AppendRepeated(std::string& out, std::string_view unit, std::size_t count,
                    const LeadBytes& lead) {
  const char separator = ListSeparatorIn(unit, lead);
  if (!separator) return AppendCopy(out, unit, 0, lead);
  for (std::size_t part = 0; part < count; ++part) {
    if (part > 0) out += separator;
    AppendCopy(out, unit, part, lead);
  }
}

}  // namespace

bool NamesPartList(std::string_view pattern, const LeadBytes& lead) {
  return ListSeparatorIn(pattern.substr(0, Searched(pattern)), lead) != 0;
}

std::string WithListsAsFirstPart(std::string_view pattern, const LeadBytes& lead) {
  const std::size_t end = Searched(pattern);
  const std::string_view searched = pattern.substr(0, end);
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < end;) {
    const char placeholder = PlaceholderAt(searched, i, end);
    if (placeholder) {
      out += "%1";
      i += 2;
    } else {
      const std::size_t length = lead.CharLength(searched, i);
      out.append(searched, i, length);
      i += length;
    }
  }
  return out.append(pattern.substr(end));
}

std::string PartsPattern(std::string_view pattern, std::size_t part_count, const LeadBytes& lead) {
  const std::size_t end = Searched(pattern);
  const std::string_view searched = pattern.substr(0, end);
  std::string out;
  for (std::size_t i = 0; i < end;) {
    std::size_t unit_end = i + 1;
    if (searched[i] == '"') {
      // A quoted section: up to its closing quote, as a command line's
      // words are split (text/command_line.h).
      while (unit_end < end && searched[unit_end] != '"')
        unit_end += lead.CharLength(searched, unit_end);
      unit_end = std::min(unit_end + 1, end);
    } else if (PlaceholderAt(searched, i, end)) {
      unit_end = i + 2;
    } else {
      unit_end = i + lead.CharLength(searched, i);
    }
    AppendRepeated(out, searched.substr(i, unit_end - i), part_count, lead);
    i = unit_end;
  }
  // What follows a NUL is no placeholder's, as with "%1".
  return out.append(pattern.substr(end));
}

std::string FillParts(std::string_view text, const std::vector<std::string>& parts,
                      const LeadBytes& lead) {
  const std::size_t end = Searched(text);
  const std::string_view searched = text.substr(0, end);
  std::string out;
  for (std::size_t i = 0; i < end;) {
    if (text[i] != '%') {
      const std::size_t length = lead.CharLength(searched, i);
      out.append(searched, i, length);
      i += length;
      continue;
    }
    if (i + 1 < end && text[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    std::size_t part = 0;
    ++i;
    while (i < end && text[i] >= '0' && text[i] <= '9')
      part = part * 10 + static_cast<std::size_t>(text[i++] - '0');
    if (i < end && text[i] == kEndOfPart) ++i;
    if (part < parts.size()) out += parts[part];
  }
  return out.append(text.substr(end));
}
