// FillPlaceholder on any text and value. The first input byte chooses the
// code page (bit 0: Shift-JIS lead bytes, else single-byte), the second the
// length of the value that follows; the rest is the text. The result must
// match a plain left-to-right reading of the placeholder rule.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/text_fixtures.h"
#include "text/text_ops.h"

namespace {

// Every "%1" before the first NUL whose "%" is not the second half of a
// double-byte character becomes value; the search goes on behind it. Bytes
// from the first NUL on are copied as they are.
std::string ReferenceFill(std::string_view text, std::string_view value, bool double_byte) {
  const std::vector<bool> second_half = fuzz::SecondHalves(text, double_byte);
  std::size_t end = 0;
  while (end < text.size() && text[end] != '\0') ++end;
  std::string out;
  std::size_t i = 0;
  while (i < end) {
    if (text[i] == '%' && !second_half[i] && i + 1 < end && text[i + 1] == '1') {
      out += value;
      i += 2;
    } else {
      out += text[i];
      i += 1;
    }
  }
  for (; i < text.size(); ++i) out += text[i];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const bool double_byte = reader.Byte() & 1;
  const std::string_view value = reader.Bytes(reader.Byte() % 64);
  const std::string_view text = reader.Rest();

  const LeadBytes lead = double_byte ? ShiftJisLeadBytes() : LeadBytes();
  FUZZ_EXPECT(FillPlaceholder(text, value, lead) == ReferenceFill(text, value, double_byte), input);
  return 0;
}
