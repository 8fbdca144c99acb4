#include "text/text_ops.h"

#include <algorithm>

namespace {

// Position of the dot that starts the extension, or npos.
std::size_t ExtensionDot(std::string_view path, const PathSyntax& syntax, const LeadBytes& lead) {
  // Walks forward because a byte's role as a second half depends on the bytes before it. In
  // "a.b:c" with Windows paths the last stop is the colon, so there is no extension.
  std::size_t last_stop = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); i += lead.CharLength(path, i)) {
    const char c = path[i];
    if (c == '.' || (c != '\0' && syntax.name_stops.find(c) != std::string_view::npos))
      last_stop = i;
  }
  if (last_stop != std::string_view::npos && path[last_stop] == '.') return last_stop;
  return std::string_view::npos;
}

}  // namespace

std::string FillPlaceholder(std::string_view text, std::string_view value, const LeadBytes& lead) {
  std::string out;
  out.reserve(text.size() + value.size());
  AppendFilled(out, text, value, lead);
  return out;
}

// Neither text nor value may view out's own buffer, since appending can reallocate it.
void AppendFilled(std::string& out, std::string_view text, std::string_view value,
                  const LeadBytes& lead) {
  const std::size_t searched = std::min(text.find('\0'), text.size());
  std::size_t copied = 0;  // text[copied, i) still to be copied
  std::size_t i = 0;
  if (lead.empty()) {
    // Every byte starts a character: memchr finds each "%" without a walk.
    while ((i = text.find('%', i)) < searched) {
      if (i + 1 < searched && text[i + 1] == '1') {
        out.append(text, copied, i - copied);
        out.append(value);
        i += 2;
        // Resuming in text, not out, keeps the inserted value unsearched.
        copied = i;
      } else {
        // One byte only: in "%%1" the second "%" starts the placeholder.
        ++i;
      }
    }
  } else {
    while (i < searched) {
      if (text[i] == '%' && i + 1 < searched && text[i + 1] == '1') {
        out.append(text, copied, i - copied);
        out.append(value);
        i += 2;
        copied = i;
      } else {
        i += lead.CharLength(text, i);
      }
    }
  }
  // Also carries over the first NUL and everything after it, unsearched.
  out.append(text, copied, std::string_view::npos);
}

std::string ExtensionOf(std::string_view path, const PathSyntax& syntax, const LeadBytes& lead) {
  const std::size_t dot = ExtensionDot(path, syntax, lead);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string WithoutExtension(std::string_view path, const PathSyntax& syntax,
                             const LeadBytes& lead) {
  // Without an extension the count is npos, which keeps the whole path.
  return std::string(path.substr(0, ExtensionDot(path, syntax, lead)));
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The exit code spelled at list[at], at moved past it; nullopt where none
// of 32 bits is spelled there.
std::optional<std::int32_t> ExitCodeAt(std::string_view list, std::size_t& at) {
  constexpr std::int64_t kBits32 = std::int64_t{1} << 32;
  if (list.size() - at > 2 && list[at] == '0' && (list[at + 1] == 'x' || list[at + 1] == 'X')) {
    at += 2;
    const std::size_t digits = at;
    std::int64_t value = 0;
    for (int digit; at < list.size() && (digit = HexDigitValue(list[at])) >= 0 && value < kBits32;
         ++at)
      value = value * 16 + digit;
    if (at == digits || value >= kBits32) return std::nullopt;
    // As Windows gives a code and the log writes it: 0xC0000005 is -1073741819.
    return static_cast<std::int32_t>(value > INT32_MAX ? value - kBits32 : value);
  }
  const bool negative = at < list.size() && list[at] == '-';
  if (at < list.size() && (list[at] == '-' || list[at] == '+')) ++at;
  const std::size_t digits = at;
  std::int64_t value = 0;
  while (at < list.size() && list[at] >= '0' && list[at] <= '9' && value <= INT32_MAX)
    value = value * 10 + (list[at++] - '0');
  if (at == digits || value > std::int64_t{INT32_MAX} + (negative ? 1 : 0)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::vector<std::int32_t>> ExitCodeList(std::string_view list) {
  std::vector<std::int32_t> codes;
  std::size_t at = 0;
  const auto skip_blanks = [&] {
    while (at < list.size() && IsBlank(list[at])) ++at;
  };
  skip_blanks();
  while (at < list.size()) {
    const std::optional<std::int32_t> code = ExitCodeAt(list, at);
    if (!code) return std::nullopt;
    codes.push_back(*code);
    const std::size_t after_code = at;
    skip_blanks();
    if (at < list.size() && (list[at] == ',' || list[at] == ';')) {
      ++at;
      skip_blanks();
    } else if (at == after_code && at < list.size()) {
      return std::nullopt;  // "1-2", "0x1G": no separator after the code
    }
  }
  return codes;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

std::size_t FolderLength(std::string_view path, std::string_view separators,
                         const LeadBytes& lead) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < path.size(); i += lead.CharLength(path, i))
    if (separators.find(path[i]) != std::string_view::npos) length = i + 1;
  return length;
}

bool IsFullPath(std::string_view path, const PathSyntax& syntax) {
  const auto separator = [&](std::size_t at) {
    return at < path.size() && syntax.separators.find(path[at]) != std::string_view::npos;
  };
  if (syntax.folder_ends.find(':') == std::string_view::npos) return separator(0);
  if (separator(0) && separator(1)) return true;
  const char drive = path.empty() ? '\0' : path[0];
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return letter && path.size() >= 3 && path[1] == ':' && separator(2);
}

ProgramLocation LocateProgram(std::string_view executable_path, const PathSyntax& syntax,
                              const LeadBytes& lead) {
  const LeadBytes no_lead_bytes;
  const std::size_t dir_length =
      FolderLength(executable_path, std::string_view(&syntax.directory_separator, 1),
                   syntax.separator_may_end_a_character ? lead : no_lead_bytes);
  return {std::string(executable_path.substr(0, dir_length)),
          std::string(executable_path.substr(dir_length))};
}
