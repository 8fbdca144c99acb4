// ShortLine on any failure's words and budget. The first input byte is the
// budget; the second chooses the width (bit 0: UTF-16 units) and whether
// what failed says why (bit 1); the rest, made valid UTF-8 (each byte from
// 0x80 on a character of two, three or four bytes), is the name, what
// failed and what to do, split at the first two "|". The line must fit the
// budget, stay valid UTF-8 (never a character cut in two) and, where the
// budget leaves room for a name cut to its shortest and ": ", keep the
// name's end (its extension) before a ": ".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "text/failure_words.h"

namespace {

// The next part of rest up to a "|" (or its end), taken off rest.
std::string_view Part(std::string_view& rest) {
  const std::size_t bar = rest.find('|');
  const std::string_view part = rest.substr(0, bar);
  rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
  return part;
}

// The last few characters of text: as many as a name cut to its shortest
// keeps at its end in either width (its last 15 units, of which a character
// of four bytes takes two).
std::string_view EndOf(std::string_view text) {
  std::size_t at = text.size();
  for (int characters = 0; at > 0 && characters < 7; ++characters) {
    --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  }
  return text.substr(at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::size_t budget = input.Byte();
  const unsigned flags = input.Byte();
  const Width width = (flags & 1) != 0 ? Width::kUtf16Units : Width::kCharacters;
  std::string_view rest = input.Rest();
  FailureWords words;
  words.name = fuzz::AsUtf8(Part(rest));
  words.what = fuzz::AsUtf8(Part(rest));
  words.to_do = fuzz::AsUtf8(rest);
  words.what_says_why = (flags & 2) != 0;
  const std::string line = ShortLine(words, budget, width);
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  FUZZ_EXPECT(WidthOf(line, width) <= budget, whole);
  FUZZ_EXPECT(fuzz::IsValidUtf8(line), whole);
  // Room for the name cut to its 32 and ": " after it.
  if (!words.name.empty() && budget >= 34)
    FUZZ_EXPECT(line.find(std::string(EndOf(words.name)) + ": ") != std::string::npos, whole);
  return 0;
}
