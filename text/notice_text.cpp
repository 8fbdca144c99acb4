#include "text/notice_text.h"

#include "text/wording.h"

namespace {

constexpr char kAppName[] = "Vidbinder";
// A percentage as German writes it: "42 %", the sign kept beside its figure.
constexpr char kBeforePercent[] = "\u00A0%";

std::string Videos(std::size_t count) { return Counted(count, "Video", "Videos"); }

}  // namespace

NoticeText NoticeTextOf(const NoticeState& state, const NoticeLimits& limits) {
  NoticeText text;
  std::string& body = text.body;
  const auto line = [&body](const std::string& one) {
    if (!body.empty()) body += '\n';
    body += one;
  };
  if (!state.finished) {
    if (state.waiting_videos == 1 && !state.waiting_video.empty()) {
      line(state.waiting_video + " wartet: ein anderer Vidbinder indexiert gerade");
    } else if (state.waiting_videos > 0) {
      line(Videos(state.waiting_videos) + " warten: ein anderer Vidbinder indexiert gerade");
    }
    if (!state.indexing.empty()) {
      if (state.percent) {
        line(state.indexing + " wird indexiert: " + std::to_string(*state.percent) +
             kBeforePercent);
        text.value = state.percent;
      } else {
        line(state.indexing + " wird indexiert …");
      }
    }
  }
  const std::size_t failed = state.failures.size();
  text.summary = kAppName;
  if (failed > 0) {
    text.summary += ": ";
    if (state.finished && state.videos > 0) text.summary += Videos(state.videos) + ", ";
    text.summary += std::to_string(failed) + " Fehler";
  }
  if (state.finished && failed == 0) line(Videos(state.videos) + " fertig");
  for (std::size_t at = 0; at < failed && at < limits.named; ++at)
    line(ShortLine(state.failures[at], limits.line_budget, limits.width));
  // "und 1 weiterer", "und 4 weitere": Fehler, by number.
  if (failed > limits.named) line("und " + Counted(failed - limits.named, "weiterer", "weitere"));
  if (failed > 0 && !limits.details.empty()) line("Details: " + limits.details);
  text.stays = state.finished && failed > 0;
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
