#include "job/indexer_output.h"

namespace {

// Enough for any message worth showing; a longer line is cut there.
constexpr std::size_t kLineKept = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The percentage whose "%" is at text[sign], if digits stand before it
// ("12.5%": the whole number before the point).
std::optional<int> PercentBefore(std::string_view text, std::size_t sign) {
  std::size_t end = sign;
  std::size_t start = end;
  while (start > 0 && IsDigit(text[start - 1])) --start;
  if (start > 1 && text[start - 1] == '.' && start < end && IsDigit(text[start - 2])) {
    end = start - 1;
    start = end;
    while (start > 0 && IsDigit(text[start - 1])) --start;
  }
  if (start == end) return std::nullopt;
  long value = 0;
  for (std::size_t at = start; at < end; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > 100) return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace

bool IndexerOutput::Take(platform::Stream stream, std::string_view piece) {
  Line& line = lines_[stream == platform::Stream::kErrors ? 1 : 0];
  const std::optional<int> before = percent_;
  while (!piece.empty()) {
    const std::size_t end = piece.find_first_of("\r\n");
    const std::string_view part = piece.substr(0, end);
    line.text.append(part.substr(0, kLineKept - std::min(kLineKept, line.text.size())));
    // A "%" counts once the digits before it are there, which they are by
    // the time it comes, even before its line ends.
    for (std::size_t sign; (sign = line.text.find('%', line.scanned)) != std::string::npos;) {
      if (const std::optional<int> percent = PercentBefore(line.text, sign)) percent_ = percent;
      line.scanned = sign + 1;
    }
    line.scanned = line.text.size();
    if (end == std::string_view::npos) break;
    EndLine(stream);
    piece.remove_prefix(end + 1);
  }
  return percent_ != before;
}

void IndexerOutput::EndLine(platform::Stream stream) {
  Line& line = lines_[stream == platform::Stream::kErrors ? 1 : 0];
  if (stream == platform::Stream::kErrors) {
    const std::string_view text = Trimmed(line.text);
    if (!text.empty()) last_error_line_ = std::string(text);
  }
  line.text.clear();
  line.scanned = 0;
}

std::string IndexerOutput::LastErrorLine() const {
  const std::string_view open = Trimmed(lines_[1].text);
  return open.empty() ? last_error_line_ : std::string(open);
}
