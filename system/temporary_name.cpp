#include "system/temporary_name.h"

#include <algorithm>

#include "platform/random.h"
#include "text/program_location.h"

std::string TemporaryFileName(std::string_view target, const TextRules& rules) {
  const std::string name = LocateProgram(target, rules.paths, rules.lead_bytes).file_name;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); i += rules.lead_bytes.CharLength(name, i)) ++characters;
  const std::size_t length = std::clamp<std::size_t>(characters, 5, 12);
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  constexpr std::size_t kLetters = sizeof kAlphabet - 1;
  std::string temporary(rules.paths.temporary_prefix);
  unsigned char random[64];
  while (temporary.size() < length) {
    if (!platform::FillRandom(random, sizeof random)) return std::string();
    // Only bytes below the largest multiple of the alphabet's size, so that
    // every letter is equally likely.
    for (const unsigned char byte : random)
      if (temporary.size() < length && byte < 256 - 256 % kLetters)
        temporary += kAlphabet[byte % kLetters];
  }
  return temporary;
}
