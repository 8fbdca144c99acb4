#include "job/indexer_output.h"

namespace {

// Enough for any message worth showing: a longer line keeps its end, where
// a counter drawn over with backspaces stands, and a message that follows.
constexpr std::size_t kLineKept = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A line's last kLineKept bytes, trimmed: all of it that counts.
std::string_view KeptPart(std::string_view text) {
  return Trimmed(text.substr(text.size() - std::min(text.size(), kLineKept)));
}

// digits as a number of 0 to 100; nullopt for none, or a larger one.
std::optional<int> PercentOf(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (const char digit : digits) {
    value = value * 10 + (digit - '0');
    if (value > 100) return std::nullopt;
  }
  return value;
}

// The percentage whose "%" is at text[sign], if digits stand before it
// ("12.5%": the whole number before the point), read within the line's
// last kLineKept bytes before it.
std::optional<int> PercentBefore(std::string_view text, std::size_t sign) {
  const std::size_t from = sign - std::min(sign, kLineKept);
  std::size_t end = sign;
  std::size_t start = end;
  while (start > from && IsDigit(text[start - 1])) --start;
  if (start > from + 1 && text[start - 1] == '.' && start < end && IsDigit(text[start - 2])) {
    end = start - 1;
    start = end;
    while (start > from && IsDigit(text[start - 1])) --start;
  }
  return PercentOf(text.substr(start, end - start));
}

// A line that is a number of 0 to 100 alone (DGIndexNV's progress).
std::optional<int> BareNumber(std::string_view line) {
  for (const char c : line)
    if (!IsDigit(c)) return std::nullopt;
  return PercentOf(line);
}

}  // namespace

bool IndexerOutput::Take(platform::Stream stream, std::string_view piece) {
  Line& line = lines_[stream == platform::Stream::kErrors ? 1 : 0];
  const std::optional<int> before = percent_;
  while (!piece.empty()) {
    const std::size_t end = piece.find_first_of("\r\n");
    std::string_view part = piece.substr(0, end);
    if (!part.empty()) line.order = ++pieces_;
    // In parts of a line's length, so that a flood without a line end is
    // read in time and room that grow with it no faster than it does.
    for (; !part.empty(); part.remove_prefix(std::min(part.size(), kLineKept)))
      Append(line, part.substr(0, kLineKept));
    if (end == std::string_view::npos) break;
    EndLine(line);
    piece.remove_prefix(end + 1);
  }
  return percent_ != before;
}

void IndexerOutput::Append(Line& line, std::string_view part) {
  const std::size_t scanned = line.text.size();
  line.text.append(part);
  // A "%" counts once the digits before it are there, which they are by
  // the time it comes, even before its line ends.
  for (std::size_t sign = line.text.find('%', scanned); sign != std::string::npos;
       sign = line.text.find('%', sign + 1)) {
    if (const std::optional<int> percent = PercentBefore(line.text, sign)) {
      percent_ = percent;
      line.progress = true;
    }
  }
  // Grown to twice what is kept, it drops its front: the work stays linear.
  if (line.text.size() > 2 * kLineKept) line.text.erase(0, line.text.size() - kLineKept);
}

void IndexerOutput::EndLine(Line& line) {
  const std::string_view text = KeptPart(line.text);
  if (!line.progress) {
    if (const std::optional<int> number = BareNumber(text)) {
      percent_ = number;
      line.progress = true;
    }
  }
  if (!text.empty() && !line.progress) {
    last_words_ = std::string(text);
    last_words_order_ = ++pieces_;
  }
  line = Line();
}

std::string IndexerOutput::LastWords() const {
  std::string_view words = last_words_;
  std::uint64_t order = last_words_order_;
  for (const Line& line : lines_) {
    const std::string_view text = KeptPart(line.text);
    if (text.empty() || line.progress || BareNumber(text) || line.order < order) continue;
    words = text;
    order = line.order;
  }
  return std::string(words);
}
