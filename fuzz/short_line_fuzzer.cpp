// ShortenedLine on any line and limit. The first two input bytes are the
// limit (the top bit of the second one set: the line is made valid UTF-8,
// each byte from 0x80 on standing for a character of two, three or four
// bytes, so that every cut must fall between characters); the rest is the
// line. The result must fit the limit, come back unchanged where the line
// fits, keep valid UTF-8 valid, and keep the line's start and end: what
// stands before its first "..." starts the line, what stands after its
// last one ends it. A limit below 3 leaves no room for "...": an empty line
// then.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "text/shown_line.h"

namespace {

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char first = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (first >= 0xF0 && first <= 0xF4) {
      length = 4;
    } else if (first >= 0xE0) {
      length = first <= 0xEF ? 3 : 0;
    } else if (first >= 0xC2) {
      length = 2;
    } else if (first >= 0x80) {
      length = 0;
    }
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// text with every byte from 0x80 on replaced by a character of its own in
// UTF-8: 0x80-0xBF one of two bytes (from U+00C0), 0xC0-0xDF one of three
// (from U+3040), 0xE0-0xFF one of four (from U+1F600).
std::string AsUtf8(std::string_view text) {
  std::string utf8;
  for (const char c : text) {
    const unsigned byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else if (byte < 0xC0) {
      const unsigned code = 0xC0 + (byte - 0x80);
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (byte < 0xE0) {
      const unsigned code = 0x3040 + (byte - 0xC0);
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      const unsigned code = 0x1F600 + (byte - 0xE0);
      utf8 += static_cast<char>(0xF0 | (code >> 18));
      utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::size_t low = input.Byte();
  const std::size_t high = input.Byte();
  const std::size_t limit = low | ((high & 0x7F) << 8);
  const std::string made = (high & 0x80) != 0 ? AsUtf8(input.Rest()) : std::string(input.Rest());
  const std::string_view line = made;
  const std::string shortened = ShortenedLine(line, limit);
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  FUZZ_EXPECT(shortened.size() <= limit, whole);
  if (line.size() <= limit) FUZZ_EXPECT(shortened == line, whole);
  if ((high & 0x80) != 0) FUZZ_EXPECT(IsValidUtf8(line), whole);
  if (IsValidUtf8(line)) FUZZ_EXPECT(IsValidUtf8(shortened), whole);
  const std::size_t first = shortened.find("...");
  if (first != std::string::npos) {
    FUZZ_EXPECT(line.substr(0, first) == std::string_view(shortened).substr(0, first), whole);
    const std::size_t after = shortened.rfind("...") + 3;
    const std::size_t tail = shortened.size() - after;
    FUZZ_EXPECT(line.size() >= tail &&
                    line.substr(line.size() - tail) == std::string_view(shortened).substr(after),
                whole);
  } else {
    // Nothing cut, or no room even for "...".
    FUZZ_EXPECT(shortened == line || (shortened.empty() && limit < 3), whole);
  }
  return 0;
}
