#pragma once

// Control bytes in a line meant for a person (a reason on standard error,
// in the log, in a notification): a file name may hold a line break that
// would forge a further line, or an escape sequence that a terminal would
// act on (ESC ]52 writes its clipboard, ESC [2K erases a line).

#include <cstddef>
#include <string>
#include <string_view>

// Which bytes besides the C0 controls and DEL are control codes to a
// terminal in a character set.
enum class C1Controls {
  kNone,   // none: 0x80-0x9F are characters or parts of them (Windows code
           // pages, double-byte character sets)
  kUtf8,   // U+0080-U+009F (C2 80 to C2 9F), and a byte 0x80-0x9F that is
           // no part of a well-formed character
  kBytes,  // the bytes 0x80-0x9F (ISO-8859 character sets, ASCII, TIS-620)
  kEuc,    // the same but 0x8E and 0x8F, which begin characters in the EUC
           // sets (Japanese, Korean, Chinese), whose other bytes of a
           // character are all 0xA1 or more
};

// How many bytes from at form one well-formed UTF-8 character (Unicode's
// table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF); 0
// when none does.
std::size_t Utf8CharacterAt(std::string_view text, std::size_t at);

// text as one line shown as it is: each control byte written out, as "\t",
// "\n" and "\r" or else "\xNN" (two lowercase hex digits), a UTF-8 C1
// control as "\u0085"; every other byte as it was. "a\nb" is "a\\nb".
std::string ControlsEscaped(std::string_view text, C1Controls c1);
