#pragma once

// The program's log read by the starts that wrote it, for the rows of
// several starts at once or of starts made by an indexer.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/log_lines.h"

namespace e2e {

// The texts of the log's lines by the start that wrote them (its process
// id), in order; none where there is no log.
inline std::map<std::string, std::vector<std::string>> LogByStart(const Harness& h) {
  std::map<std::string, std::vector<std::string>> by_start;
  const std::optional<std::string> log = h.ReadFile(h.LogPath());
  if (!log) return by_start;
  const std::optional<std::vector<test_files::LogLine>> lines = test_files::LogLinesOf(*log);
  if (!lines) {
    ADD_FAILURE() << "a line of the log is not whole: " << *log;
    return by_start;
  }
  for (const test_files::LogLine& line : *lines) by_start[line.process_id].push_back(line.text);
  return by_start;
}

inline bool HoldsLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of the start that wrote the script of video.
inline std::vector<std::string> LogOfStartOn(const Harness& h, const std::string& video) {
  for (const auto& [start, texts] : LogByStart(h))
    if (HoldsLine(texts, "Skript geschrieben: " + video + ".avs")) return texts;
  ADD_FAILURE() << "no start wrote the script of " << video;
  return {};
}

// How many lines of the whole log are line.
inline int CountOfLine(const Harness& h, const std::string& line) {
  int count = 0;
  for (const auto& [start, texts] : LogByStart(h))
    count += static_cast<int>(std::count(texts.begin(), texts.end(), line));
  return count;
}

}  // namespace e2e
