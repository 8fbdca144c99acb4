#pragma once

// The text rules of the running system, and the three spellings of a name:
//
//   bytes  as the system's calls take them: Windows, the ANSI code page
//          (which cannot spell every name); POSIX, the bytes themselves.
//          Paths and Argument::bytes.
//   exact  every character kept: Windows, the UTF-16 name in UTF-8; POSIX,
//          the bytes. Argument::exact, ExactPath, the reason lines, the
//          system's words (DescribeSystemError).
//   UTF-8  for a log or a notification: Windows, the exact spelling as it
//          is; POSIX, the exact bytes with any that are not UTF-8 written
//          out as "\xNN".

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

// bytes spelled exactly, so that they join exact spellings in one line:
// Windows, from the ANSI code page through UTF-16 into UTF-8; POSIX, the
// bytes as they are.
std::string ExactOf(std::string_view bytes);

// An exact spelling in UTF-8, for a log: Windows, as it is; POSIX, bytes
// that are valid UTF-8 stay as they are, any other byte becomes "\xNN"
// (two lowercase hex digits).
std::string Utf8OfExact(std::string_view exact);

}  // namespace platform
