#pragma once

// The words of one failure, in its two forms: a short line for the
// desktop, where the user sees the file's name first and then what failed
// and what to do, and a long line for the log and standard error (or the
// debug output) with the full paths, the exit codes and the tools' whole
// words.

#include <cstddef>
#include <string>
#include <string_view>

struct FailureWords {
  // The short form, "<name>: <what> – <to_do>" (ShortLine), in UTF-8, the
  // own words in full:
  std::string name;   // the file's name as the user knows it (not its folder); the
                      // program's name where the start itself failed
  std::string what;   // what failed, in a few words: "Skript nicht geschrieben: Zugriff
                      // verweigert", "ffmsindex: Can't open '…/clip.mkv'"
  std::string to_do;  // what to do, in a few words, or "": "Schreibrecht prüfen"
  // Whether what holds the system's or a tool's own words: they name the
  // cause, and the to-do gives way to them where the line has no room.
  bool what_says_why = false;
  // The long form: "vidbinder: /v/clip.mkv: kann das Skript /v/clip.mkv.avs
  // nicht schreiben: Keine Berechtigung", names in their exact spelling, its
  // control bytes written out; for standard error or the debug output,
  // its own words as that output spells them.
  std::string long_line;
};

// How a line's length is counted: by characters (a notification's),
// or by UTF-16 units (a Windows text field's).
enum class Width { kCharacters, kUtf16Units };

// How many characters a desktop line holds: a notification's body line
// as GNOME and KDE show it without wrapping much.
inline constexpr std::size_t kShortLineBudget = 80;

// text's width; a byte that is no part of a well-formed UTF-8 character
// counts as one.
std::size_t WidthOf(std::string_view text, Width width);

// text cut to at most budget by taking out its middle for "…", its start
// and end kept ("Urlaub am See 20…24 Teil 3.mkv"); never a character cut
// in two. A text within budget comes back as it is.
std::string CutInTheMiddle(std::string_view text, std::size_t budget, Width width);

// The failure's short line within budget: "<name>: <what> – <to_do>" as
// far as it fits; else, each step only as far as needed, the name cut in
// its middle (not below 32, so that its start and its extension stay), the
// to-do left out where what says why, what cut in its middle, and at last
// the to-do left out whatever what says. An empty what is "fehlgeschlagen".
std::string ShortLine(const FailureWords& words, std::size_t budget, Width width);

// A tool's last words ("Failed to initialize indexing: Can't open
// '/v/clip.mkv'") as a short line shows them: the part after the last ": "
// outside quotes, where that part has 8 characters at least, and the
// folder (its path up to and with the last separator) written "…/" (or
// "…\") wherever it stands: "Can't open '…/clip.mkv'".
std::string ShortLastWords(std::string_view words, std::string_view folder);
