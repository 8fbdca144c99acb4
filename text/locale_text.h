#pragma once

// Text rules by the C library's current locale (LC_CTYPE), for systems whose
// programs take the user's character set from it.

#include "text/lead_bytes.h"
#include "text/text_rules.h"

// Equality without regard to case by the locale's characters, not bytes,
// where the locale's character set is multibyte: ASCII letters by ASCII
// rules in every locale (as Windows' CompareStringA folds them: a Turkish
// locale, where I folds to a dotless i, must not keep an ASCII name in small
// letters from matching its capitals), other characters by towlower. Bytes
// that do not decode compare as bytes. Fixed for the locale current when
// called.
CaseInsensitiveEquals LocaleCaseInsensitiveEquals();

// The lead bytes of the locale's character set when it is a double-byte
// one: the bytes that begin an incomplete character on their own.
LeadBytes LocaleLeadBytes();
