// ParseTurnMarker on any text, against a reading of the mark's form done
// the plain way: fields split at every ".", the first empty or a decimal
// number of 64 bits without a leading zero, each other one 16 small hex
// digits, at least one such. What it reads is written back as the same
// text, and the text of any mark read back as that mark.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "text/turn_marker.h"

namespace {

bool IsMark(std::string_view text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == '.')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  if (fields.size() < 2) return false;
  const std::string& seal = fields[0];
  if (!seal.empty()) {
    if (seal.size() > 20 || (seal.size() > 1 && seal[0] == '0')) return false;
    for (const char c : seal)
      if (c < '0' || c > '9') return false;
    // Above 2^64 - 1: compared as text of the same length.
    if (seal.size() == 20 && seal > "18446744073709551615") return false;
  }
  for (std::size_t i = 1; i < fields.size(); ++i) {
    if (fields[i].size() != 16) return false;
    for (const char c : fields[i])
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<TurnMarker> read = ParseTurnMarker(text);
  FUZZ_EXPECT(read.has_value() == IsMark(text), text);
  if (!read) return 0;
  FUZZ_EXPECT(TurnMarkerText(*read) == text, text);
  const std::optional<TurnMarker> again = ParseTurnMarker(TurnMarkerText(*read));
  FUZZ_EXPECT(again && again->seal == read->seal && again->videos == read->videos, text);
  return 0;
}
