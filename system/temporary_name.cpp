#include "system/temporary_name.h"

#include <algorithm>

#include "platform/process_context.h"
#include "text/text_ops.h"

std::string TemporaryFileName(std::string_view target, const TextRules& rules) {
  // The name after the folder the temporary file goes to, by the same
  // rule: "C:\v\d/clip.avs" replaces "clip.avs".
  const LeadBytes no_lead_bytes;
  const std::string_view name = target.substr(
      FolderLength(target, rules.paths.folder_ends,
                   rules.paths.separator_may_end_a_character ? rules.lead_bytes : no_lead_bytes));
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
