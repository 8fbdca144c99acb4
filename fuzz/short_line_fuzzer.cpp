// ShortenedLine on any line and limit. The first two input bytes are the
// limit; the rest is the line. The result must fit the limit, come back
// unchanged where the line fits, keep valid UTF-8 valid, and keep the
// line's start and end: what stands before its first "..." starts the line,
// what stands after its last one ends it. A limit below 3 leaves no room
// for "...": an empty line then.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "text/short_line.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::size_t limit = input.Byte() | (std::size_t{input.Byte()} << 8);
  const std::string_view line = input.Rest();
  const std::string shortened = ShortenedLine(line, limit);
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  FUZZ_EXPECT(shortened.size() <= limit, whole);
  if (line.size() <= limit) FUZZ_EXPECT(shortened == line, whole);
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
