#pragma once

// The lines of the program's log as a reader takes them apart:
// "YYYY-MM-DD HH:MM:SS [pid] text", each ended by LF.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_files {

struct LogLine {
  std::string process_id;
  std::string text;
};

// The lines of log, in order; nullopt when any has another form or the last
// has no LF.
inline std::optional<std::vector<LogLine>> LogLinesOf(std::string_view log) {
  static constexpr std::string_view kStamp = "dddd-dd-dd dd:dd:dd [";
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::vector<LogLine> lines;
  while (!log.empty()) {
    const std::size_t end = log.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = log.substr(0, end);
    log.remove_prefix(end + 1);
    if (line.size() < kStamp.size()) return std::nullopt;
    for (std::size_t i = 0; i < kStamp.size(); ++i)
      if (kStamp[i] == 'd' ? !digit(line[i]) : line[i] != kStamp[i]) return std::nullopt;
    std::size_t at = kStamp.size();
    while (at < line.size() && digit(line[at])) ++at;
    if (at == kStamp.size() || line.substr(at, 2) != "] ") return std::nullopt;
    lines.push_back({std::string(line.substr(kStamp.size(), at - kStamp.size())),
                     std::string(line.substr(at + 2))});
  }
  return lines;
}

}  // namespace test_files
