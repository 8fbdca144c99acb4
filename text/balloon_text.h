#pragma once

// The text of the one notice that a start with failures leaves in the
// notification area (Windows' balloon): a title, and a body of one short
// line per failure, made to fit the balloon's fixed fields, which count
// UTF-16 units. Texts are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct BalloonText {
  std::string title;
  std::string body;  // lines separated by "\n"
};

// How much the balloon holds, in UTF-16 units without the final null.
struct BalloonLayout {
  std::size_t title_units;
  std::size_t body_units;
  std::size_t named;       // failures named one line each; the rest are counted
  std::size_t line_units;  // what one named failure's line takes at most
  std::string details;     // the body's last line, where to read more; "" for none
};

// "Vidbinder: 3 Fehler" over the first failures' lines (each failure's
// line led by its file's name), "und 2 weitere", then the details line. A
// line too long for line_units loses its middle to "…" (the name's start
// and the line's end stay); a failure whose line does not fit the body
// after the others is counted instead. An empty line stands for a failure
// that could tell nothing ("fehlgeschlagen"). A character is never cut in
// two.
BalloonText BalloonTextOf(const std::vector<std::string>& failures, const BalloonLayout& layout);

// How many UTF-16 units text takes: two for a character beyond U+FFFF, one
// for any other, and one for each byte that is no part of a well-formed
// character (it becomes U+FFFD).
std::size_t Utf16Units(std::string_view text);
