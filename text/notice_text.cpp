#include "text/notice_text.h"

namespace {

std::string Videos(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " video" : " videos");
}

}  // namespace

NoticeText NoticeTextOf(const NoticeState& state) {
  NoticeText text;
  std::string& body = text.body;
  const auto line = [&body](const std::string& one) {
    if (!body.empty()) body += '\n';
    body += one;
  };
  if (!state.finished) {
    if (state.waiting_videos > 0) line("waits for its turn, " + Videos(state.waiting_videos));
    if (!state.indexing.empty()) {
      line("indexing " + state.indexing);
      if (state.percent) {
        body += ": " + std::to_string(*state.percent) + "%";
        text.value = state.percent;
      }
    }
  }
  const std::size_t failed = state.failures.size();
  text.summary = failed == 0 ? std::string("Vidbinder")
                             : "Vidbinder: " + std::to_string(failed) +
                                   (failed == 1 ? " failure" : " failures");
  if (state.finished && failed == 0) line("done");
  for (std::size_t at = 0; at < failed && at < kFailuresNamed; ++at) line(state.failures[at]);
  if (failed > kFailuresNamed) line("and " + std::to_string(failed - kFailuresNamed) + " more");
  return text;
}

std::string MarkupEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string BackslashesEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string GVariantString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}
