#pragma once

// The text rules of the running system.

#include <string>
#include <string_view>

#include "text/text_rules.h"

namespace platform {

// Path syntax, the ANSI code page's lead bytes, and the user's locale's
// case-insensitive comparison, in which ASCII letters always fold by ASCII
// rules (as CompareStringA folds them on Windows). On POSIX they follow the
// C locale's LC_CTYPE, which main sets from the environment first.
TextRules SystemTextRules();

// text, spelled in the system's code page, in UTF-8, for what must show a
// name exactly whatever the code page (a log). Windows: through UTF-16 from
// the ANSI code page. POSIX, where names are bytes in no certain encoding:
// bytes that are valid UTF-8 stay as they are, any other byte becomes
// "\xNN" (two lowercase hex digits).
std::string Utf8Of(std::string_view text);

// text of the system's code page spelled as Argument::exact spells names,
// so that it joins them in one line: Windows, UTF-8 (as Utf8Of); POSIX, the
// bytes as they are.
std::string ExactSpellingOf(std::string_view text);

// An exact spelling (as ExactSpellingOf gives) in UTF-8, for a log:
// Windows, as it is; POSIX, as Utf8Of spells bytes.
std::string Utf8OfExactSpelling(std::string_view exact);

}  // namespace platform
