// The text rules of a POSIX system: they follow the C locale's LC_CTYPE,
// which main sets from the environment before anything else.
#include "platform/text_rules.h"
#include "text/locale_text.h"

namespace platform {
namespace {

// How many bytes from at form one well-formed UTF-8 character (Unicode's
// table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF); 0
// when none does.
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

}  // namespace

TextRules SystemTextRules() {
  TextRules rules;
  rules.paths = kPosixPaths;
  rules.lead_bytes = LocaleLeadBytes();
  rules.equals_ignoring_case = LocaleCaseInsensitiveEquals();
  return rules;
}

std::string Utf8Of(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharacterAt(text, at);
    if (length > 0) {
      utf8.append(text.substr(at, length));
      at += length;
    } else {
      const auto byte = static_cast<unsigned char>(text[at++]);
      utf8 += "\\x";
      utf8 += kHex[byte >> 4];
      utf8 += kHex[byte & 15];
    }
  }
  return utf8;
}

std::string ExactSpellingOf(std::string_view text) { return std::string(text); }

std::string Utf8OfExactSpelling(std::string_view exact) { return Utf8Of(exact); }

}  // namespace platform
