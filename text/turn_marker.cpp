#include "text/turn_marker.h"

#include <limits>

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::size_t kHexDigits = 16;

// As written: no sign, no leading zero.
std::optional<std::uint64_t> Decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 20 || (digits[0] == '0' && digits.size() > 1))
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Small letters only: the mark is written so, and read as written.
std::optional<std::uint64_t> Hex(std::string_view digits) {
  if (digits.size() != kHexDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace

std::string TurnMarkerText(const TurnMarker& marker) {
  std::string text = marker.seal ? std::to_string(*marker.seal) : std::string();
  for (const std::uint64_t video : marker.videos) {
    text += '.';
    for (int shift = 60; shift >= 0; shift -= 4) text += kHex[(video >> shift) & 15];
  }
  return text;
}

std::optional<TurnMarker> ParseTurnMarker(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  TurnMarker marker;
  if (dot > 0) {
    marker.seal = Decimal(text.substr(0, dot));
    if (!marker.seal) return std::nullopt;
  }
  for (std::size_t at = dot; at != std::string_view::npos;) {
    const std::size_t next = text.find('.', at + 1);
    const std::optional<std::uint64_t> video = Hex(text.substr(
        at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
    if (!video) return std::nullopt;
    marker.videos.push_back(*video);
    at = next;
  }
  return marker;
}

std::uint64_t MarkedVideo(std::string_view identity) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : identity) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return hash;
}
