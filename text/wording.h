#pragma once

// The program's own words, which are German: how an output spells them,
// how it counts things, and how it says how long something took. The
// words are written in UTF-8 with "ä ö ü Ä Ö Ü ß", the dash " – ", the
// ellipsis "…" and, on a desktop, the no-break space; names are never
// part of them and never respelled.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How an output spells the own words.
enum class Spelling {
  kFull,   // as written, in UTF-8: the log, a notification, a UTF-8 terminal
  kPlain,  // in ASCII, for an output that cannot show them all: "ae oe ue Ae Oe Ue ss",
           // "-" for the dash, "..." for the ellipsis, a blank for the no-break space
};

// The own letters beyond ASCII that decide the spelling: an output that
// cannot show one of them gets every own word plainly, since a sentence
// half in umlauts and half in "oe" reads worse than either.
inline constexpr std::string_view kOwnLetters = "äöüÄÖÜß–…";

// own, words of the program's own, in that spelling: Spelled("prüfen",
// kPlain) is "pruefen".
std::string Spelled(std::string_view own, Spelling spelling);

// Own words in one spelling, for text made of own words and names:
// w("kann ") + path + w(" nicht öffnen").
class Wording {
 public:
  explicit Wording(Spelling spelling = Spelling::kFull) : spelling_(spelling) {}
  std::string operator()(std::string_view own) const { return Spelled(own, spelling_); }
  Spelling spelling() const { return spelling_; }

 private:
  Spelling spelling_;
};

// "1 Video", "3 Videos": count and the noun in its number.
std::string Counted(std::size_t count, std::string_view one, std::string_view many);

// How long something took, as German writes it: "0,8 s" below ten
// seconds, "42 s" below a minute, "3 min 5 s" below an hour, then "1 h 2
// min"; each figure cut off, not rounded, so that "1 min 0 s" never stands
// for 59.6 s.
std::string DurationWords(std::uint64_t milliseconds);
