#pragma once

// What the fuzz targets share: how an input is taken apart, the failure
// report, UTF-8 made of any bytes and checked, and the double-byte rule written out the long way,
// one byte at a time, as the references need it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Stops the run with what differed, so that libFuzzer keeps the input.
[[noreturn]] inline void Mismatch(const char* what, std::string_view input) {
  std::fprintf(stderr, "MISMATCH: %s\ninput (%zu bytes):", what, input.size());
  for (const char c : input) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

#define FUZZ_EXPECT(condition, input)                      \
  do {                                                     \
    if (!(condition)) ::fuzz::Mismatch(#condition, input); \
  } while (false)

// An input read from the front: a few choice bytes, then the text.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 once the input is used up.
  unsigned char Byte() {
    if (rest_.empty()) return 0;
    const unsigned char b = static_cast<unsigned char>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  // The next n bytes (fewer at the end).
  std::string_view Bytes(std::size_t n) {
    const std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(part.size());
    return part;
  }
  std::string_view Rest() {
    const std::string_view part = rest_;
    rest_ = {};
    return part;
  }

 private:
  std::string_view rest_;
};

// The lead bytes of code page 932, from its definition: 0x81-0x9F and
// 0xE0-0xFC.
inline bool IsShiftJisLead(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// For every byte of text: whether it is the second half of a double-byte
// character, that is whether the bytes directly before it are an unbroken
// run of lead bytes of odd length. All false without a double-byte code page.
inline std::vector<bool> SecondHalves(std::string_view text, bool double_byte) {
  std::vector<bool> second(text.size(), false);
  if (!double_byte) return second;
  std::size_t run = 0;  // lead bytes directly before position i
  for (std::size_t i = 0; i < text.size(); ++i) {
    second[i] = run % 2 == 1;
    run = IsShiftJisLead(text[i]) ? run + 1 : 0;
  }
  return second;
}

// Whether text is well-formed UTF-8.
inline bool IsValidUtf8(std::string_view text) {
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
inline std::string AsUtf8(std::string_view text) {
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

}  // namespace fuzz
