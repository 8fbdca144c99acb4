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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::size_t low = input.Byte();
  const std::size_t high = input.Byte();
  const std::size_t limit = low | ((high & 0x7F) << 8);
  const std::string made =
      (high & 0x80) != 0 ? fuzz::AsUtf8(input.Rest()) : std::string(input.Rest());
  const std::string_view line = made;
  const std::string shortened = ShortenedLine(line, limit);
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  FUZZ_EXPECT(shortened.size() <= limit, whole);
  if (line.size() <= limit) FUZZ_EXPECT(shortened == line, whole);
  if ((high & 0x80) != 0) FUZZ_EXPECT(fuzz::IsValidUtf8(line), whole);
  if (fuzz::IsValidUtf8(line)) FUZZ_EXPECT(fuzz::IsValidUtf8(shortened), whole);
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
