#pragma once

// The text rules of the running system.

#include <string>
#include <string_view>
#include <utility>

#include "text/text_rules.h"

namespace platform {

// One argument of the program's command line (or a name in a folder), as
// the system's code page spells a path: exactly as given, or, on Windows,
// with the short (8.3) name of each name the code page cannot spell.
// spelled is false when there is no such spelling; bytes then hold the
// best there is. exact is the name as given: Windows, in UTF-8; POSIX, the
// bytes themselves.
struct Argument {
  Argument() = default;
  // bytes that are also the exact spelling, as every name on POSIX.
  Argument(std::string bytes_)  // NOLINT(google-explicit-constructor)
      : bytes(std::move(bytes_)), exact(bytes) {}
  // bytes that name the file exact spells (Windows: a short name may stand
  // in for a name the code page lacks).
  static Argument Spelled(std::string bytes, std::string exact) {
    return Argument(std::move(bytes), true, std::move(exact));
  }
  // No spelling of exact in the code page names the file: best is the
  // code page's look-alike, which may name another.
  static Argument Unspelled(std::string best, std::string exact) {
    return Argument(std::move(best), false, std::move(exact));
  }

  std::string bytes;
  bool spelled = true;
  std::string exact;

 private:
  Argument(std::string bytes_, bool spelled_, std::string exact_)
      : bytes(std::move(bytes_)), spelled(spelled_), exact(std::move(exact_)) {}
};

// A path spelled so that it keeps every name the system can hold: POSIX,
// its bytes; Windows, its UTF-16 names in UTF-8, since the ANSI code page
// cannot spell them all. Only the calls that say so take one.
struct ExactPath {
  std::string text;
};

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
