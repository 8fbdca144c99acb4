// ExitCodeList on any text (the whole input; no choice byte). The result
// must match a reference that works the other way round: trim the blanks,
// drop one separator at the end, cut at every comma and semicolon, then at
// the blanks inside each part, and read each word alone, its size told by
// its digits once the leading zeros are gone. Each list read must come
// back the same from its codes written out again, in decimal and in the
// log's hex form.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "text/text_ops.h"

namespace {

using Codes = std::vector<std::int32_t>;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool AllOf(std::string_view text, const char* bytes) {
  return !text.empty() && text.find_first_not_of(bytes) == std::string_view::npos;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// One word: "0x" and hex digits of at most 32 bits, or a sign and decimal
// digits within 32 signed bits.
std::optional<std::int32_t> ReferenceCode(std::string_view word) {
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    const std::string_view digits = word.substr(2);
    if (!AllOf(digits, "0123456789abcdefABCDEF")) return std::nullopt;
    const std::string_view significant = WithoutLeadingZeros(digits);
    if (significant.size() > 8) return std::nullopt;
    const std::uint32_t bits =
        static_cast<std::uint32_t>(std::stoul(std::string(significant), nullptr, 16));
    std::int32_t code;
    std::memcpy(&code, &bits, sizeof code);
    return code;
  }
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.remove_prefix(1);
  if (!AllOf(word, "0123456789")) return std::nullopt;
  const std::string_view significant = WithoutLeadingZeros(word);
  if (significant.size() > 10) return std::nullopt;
  std::int64_t value = std::stoll(std::string(significant));
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<Codes> ReferenceList(std::string_view list) {
  list = Trimmed(list);
  if (list.empty()) return Codes{};
  if (list.back() == ',' || list.back() == ';') list = Trimmed(list.substr(0, list.size() - 1));
  if (list.empty()) return std::nullopt;  // a separator after no code
  Codes codes;
  while (true) {
    const std::size_t end = list.find_first_of(",;");
    const std::string_view part = Trimmed(list.substr(0, end));
    if (part.empty()) return std::nullopt;
    std::string_view words = part;
    while (!words.empty()) {
      std::size_t length = 0;
      while (length < words.size() && !IsBlank(words[length])) ++length;
      const std::optional<std::int32_t> code = ReferenceCode(words.substr(0, length));
      if (!code) return std::nullopt;
      codes.push_back(*code);
      words = Trimmed(words.substr(length));
    }
    if (end == std::string_view::npos) return codes;
    list = list.substr(end + 1);
  }
}

std::string Written(const Codes& codes, bool hex) {
  std::string text;
  for (const std::int32_t code : codes) {
    char word[16];
    if (hex) {
      std::snprintf(word, sizeof word, "0x%08X", static_cast<unsigned>(code));
    } else {
      std::snprintf(word, sizeof word, "%d", static_cast<int>(code));
    }
    text += (text.empty() ? "" : hex ? ";" : ", ") + std::string(word);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<Codes> codes = ExitCodeList(input);
  FUZZ_EXPECT(codes == ReferenceList(input), input);
  if (codes) {
    FUZZ_EXPECT(ExitCodeList(Written(*codes, false)) == codes, input);
    FUZZ_EXPECT(ExitCodeList(Written(*codes, true) + (codes->empty() ? "" : ",")) == codes, input);
  }
  return 0;
}
