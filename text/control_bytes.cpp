#include "text/control_bytes.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, const char* prefix, unsigned char byte) {
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::size_t Utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

std::string ControlsEscaped(std::string_view text, C1Controls c1) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      if (byte == '\t') {
        out += "\\t";
      } else if (byte == '\n') {
        out += "\\n";
      } else if (byte == '\r') {
        out += "\\r";
      } else {
        AppendHexEscape(out, "\\x", byte);
      }
      ++at;
      continue;
    }
    if (byte < 0x80 || c1 == C1Controls::kNone) {
      out += text[at++];
      continue;
    }
    if (c1 == C1Controls::kBytes || c1 == C1Controls::kEuc) {
      const bool single_shift = c1 == C1Controls::kEuc && (byte == 0x8E || byte == 0x8F);
      if (byte <= 0x9F && !single_shift) {
        AppendHexEscape(out, "\\x", byte);
      } else {
        out += text[at];
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8CharacterAt(text, at);
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      AppendHexEscape(out, "\\u00", static_cast<unsigned char>(text[at + 1]));
    } else if (length == 0 && byte <= 0x9F) {
      AppendHexEscape(out, "\\x", byte);
    } else {
      out.append(text.substr(at, length == 0 ? 1 : length));
    }
    at += length == 0 ? 1 : length;
  }
  return out;
}
