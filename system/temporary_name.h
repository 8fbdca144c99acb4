#pragma once

#include <string>
#include <string_view>

#include "text/text_rules.h"

// A name for the temporary file that is to take target's name: the
// system's prefix for such files (a dot, hidden on POSIX; "~" on Windows),
// then letters and digits from the system's random source, so that no one
// can plant a file of that name beforehand. It is as long as target's own
// file name in characters, but no shorter than 5 and no longer than 12: a
// temporary file then fits wherever its target does (a Windows path of at
// most 259 characters), with at least 36^4 names to choose from. "" when
// the system gives no random numbers.
std::string TemporaryFileName(std::string_view target, const TextRules& rules);
