#pragma once

// The text rules of the running system.

#include "text/text_rules.h"

namespace platform {

// Path syntax, the ANSI code page's lead bytes, and the user's locale's
// case-insensitive comparison, in which ASCII letters always fold by ASCII
// rules (as CompareStringA folds them on Windows). On POSIX they follow the
// C locale's LC_CTYPE, which main sets from the environment first.
TextRules SystemTextRules();

}  // namespace platform
