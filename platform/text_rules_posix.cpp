// The text rules of a POSIX system: they follow the C locale's LC_CTYPE,
// which main sets from the environment before anything else.
#include "platform/text_rules.h"
#include "text/locale_text.h"

namespace platform {

TextRules SystemTextRules() {
  TextRules rules;
  rules.paths = kPosixPaths;
  rules.lead_bytes = LocaleLeadBytes();
  rules.equals_ignoring_case = LocaleCaseInsensitiveEquals();
  return rules;
}

}  // namespace platform
