#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// line, in UTF-8, cut to at most limit bytes for an output whose lines hold
// no more: its longest parts (the texts between ": ", paths as a rule) each
// lose their middle to "...", so that the start and the end of each path
// stay, and with them what failed and why:
// "Vidbinder: C:\v\aaa...aaa\clip.mkv: cannot write C:\v\aaa...aaa\clip.mkv.avs: Access is denied".
// A character is never cut in two. A line within limit comes back as it is.
std::string ShortenedLine(std::string_view line, std::size_t limit);
