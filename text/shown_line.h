#pragma once

// A line shown to a person (a reason on standard error, in the log, in a
// notification, in a debug-output viewer): its control bytes written out,
// since a file name may hold a line break that would forge a further line,
// or an escape sequence that a terminal would act on (ESC ]52 writes its
// clipboard, ESC [2K erases a line); and cut to fit where an output's lines
// hold no more.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_rules.h"

// How many bytes from at form one well-formed UTF-8 character (Unicode's
// table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF); 0
// when none does.
std::size_t Utf8CharacterAt(std::string_view text, std::size_t at);

// text as one line shown as it is: each control byte written out, as "\t",
// "\n" and "\r" or else "\xNN" (two lowercase hex digits), a UTF-8 C1
// control as "\u0085"; every other byte as it was. "a\nb" is "a\\nb".
std::string ControlsEscaped(std::string_view text, C1Controls c1);

// line, in UTF-8, cut to at most limit bytes for an output whose lines hold
// no more: its longest parts (the texts between ": ", paths as a rule) each
// lose their middle to "...", so that the start and the end of each path
// stay, and with them what failed and why:
// "Vidbinder: C:\v\aaa...aaa\clip.mkv: cannot write C:\v\aaa...aaa\clip.mkv.avs: Access is denied".
// A character is never cut in two. A line within limit comes back as it is.
std::string ShortenedLine(std::string_view line, std::size_t limit);
