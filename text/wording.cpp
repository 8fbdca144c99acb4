#include "text/wording.h"

namespace {

// Each own character beyond ASCII and its plain spelling.
struct Plain {
  std::string_view full, plain;
};
constexpr Plain kPlain[] = {
    {"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"Ä", "Ae"},  {"Ö", "Oe"},
    {"Ü", "Ue"}, {"ß", "ss"}, {"–", "-"},  {"…", "..."}, {"\u00A0", " "},  // the no-break space
};

}  // namespace

std::string Spelled(std::string_view own, Spelling spelling) {
  if (spelling == Spelling::kFull) return std::string(own);
  std::string spelled;
  spelled.reserve(own.size());
  for (std::size_t at = 0; at < own.size();) {
    bool replaced = false;
    for (const Plain& each : kPlain) {
      if (own.compare(at, each.full.size(), each.full) == 0) {
        spelled += each.plain;
        at += each.full.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) spelled += own[at++];
  }
  return spelled;
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string DurationWords(std::uint64_t milliseconds) {
  const std::uint64_t seconds = milliseconds / 1000;
  if (seconds < 10)
    return std::to_string(seconds) + "," + std::to_string(milliseconds / 100 % 10) + " s";
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}
