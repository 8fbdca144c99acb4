#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "text/wording.h"

// The lead bytes of a double-byte ANSI code page. A byte that follows an
// unbroken run of lead bytes of odd length is the second half of a
// character and never counts as a separator, dot or "%". On a single-byte
// code page the set is empty and every search is a plain byte search.
class LeadBytes {
 public:
  LeadBytes() { table_.fill(false); }

  void AddRange(unsigned char first, unsigned char last) {
    for (unsigned b = first; b <= last; ++b) table_[b] = true;
    any_ = any_ || first <= last;
  }
  bool IsLead(char c) const { return table_[static_cast<unsigned char>(c)]; }
  bool empty() const { return !any_; }

  // Bytes taken by the character that starts at text[i]. Stepping through a
  // text with this from its start visits exactly the character starts, which
  // is the odd-run rule above computed in one linear pass.
  std::size_t CharLength(std::string_view text, std::size_t i) const {
    return (IsLead(text[i]) && i + 1 < text.size()) ? 2 : 1;
  }

 private:
  std::array<bool, 256> table_;
  bool any_ = false;
};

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

// How paths are spelled, and the program's files named, on the system the
// program runs on.
struct PathSyntax {
  char directory_separator;     // ends program.dir
  std::string_view separators;  // bytes that separate a path's names
  std::string_view name_stops;  // bytes besides "." that end an extension search
  // Whether a separator byte can be the second half of a double-byte
  // character, so that a path is walked character by character to find its
  // last separator: 0x5C follows a lead byte in code page 932. A POSIX "/"
  // is never part of a character.
  bool separator_may_end_a_character;
  // Whether an argument can hold a double quote or a control byte. Where it
  // can, a video path holding one (or DEL) is refused: the script's string
  // literals and the tools' parameters could not carry it. A Windows command
  // line splits at control bytes and never passes a quote on, and DEL is an
  // ordinary byte of a Windows file name.
  bool arguments_may_hold_quotes_and_control_bytes;
  // Added to the settings base to name the sample template. Windows programs
  // end in ".exe", so the bare base is free there; a POSIX program's file
  // usually has no extension, and the bare base may be its own file or a
  // neighbour's (a launcher script beside a renamed binary).
  std::string_view sample_template_suffix;
  // Leads the name of a temporary file the program writes: a hidden name on
  // POSIX; on Windows a name no tool takes for its own work.
  std::string_view temporary_prefix;
  // Bytes after which a path's file name begins: its separators and, on
  // Windows, a drive's colon ("C:clip.avs" lies in "C:"). The one rule for
  // the folder a temporary file goes to and for the name it replaces. A
  // colon among them is a drive's; any other colon in a path then names a
  // stream of a file ("clip.mkv:x").
  std::string_view folder_ends;
  // Whether a relative folder of the program search path counts, made full
  // against the current directory, as POSIX shells take it. Windows skips
  // it (and a relative registration of a program): either would find a
  // program beside the video the program was started on.
  bool relative_search_folders_count;
  // Whether the system runs Windows programs (".exe") itself: the
  // built-in template's AVI wrapper, makeAVIS.exe, is one.
  bool runs_windows_programs;
  // Whether an indexer that a template names and that is not beside the
  // program is looked for in the full folders of the search path, as a POSIX
  // user installs tools into /usr/bin. Windows keeps its indexers beside the
  // program only: its PATH is a list any installer extends.
  bool indexers_on_search_path;
  // Whether the file system counts a name's length in UTF-16 units (Windows)
  // rather than bytes.
  bool names_counted_in_utf16_units;
};

inline constexpr PathSyntax kWindowsPaths{
    /*directory_separator=*/'\\',
    /*separators=*/"\\/",
    /*name_stops=*/"\\:",
    /*separator_may_end_a_character=*/true,
    /*arguments_may_hold_quotes_and_control_bytes=*/false,
    /*sample_template_suffix=*/"",
    /*temporary_prefix=*/"~",
    /*folder_ends=*/"\\/:",
    /*relative_search_folders_count=*/false,
    /*runs_windows_programs=*/true,
    /*indexers_on_search_path=*/false,
    /*names_counted_in_utf16_units=*/true,
};
inline constexpr PathSyntax kPosixPaths{
    /*directory_separator=*/'/',
    /*separators=*/"/",
    /*name_stops=*/"/",
    /*separator_may_end_a_character=*/false,
    /*arguments_may_hold_quotes_and_control_bytes=*/true,
    /*sample_template_suffix=*/".sample",
    /*temporary_prefix=*/".",
    /*folder_ends=*/"/",
    /*relative_search_folders_count=*/true,
    /*runs_windows_programs=*/false,
    /*indexers_on_search_path=*/true,
    /*names_counted_in_utf16_units=*/false,
};

// Case-insensitive comparison as the user's locale defines it.
using CaseInsensitiveEquals = std::function<bool(std::string_view, std::string_view)>;

// Everything the text operations need to know about the running system.
// The platform layer supplies the real one; tests build their own.
struct TextRules {
  PathSyntax paths = kWindowsPaths;
  LeadBytes lead_bytes;
  CaseInsensitiveEquals equals_ignoring_case;
  // The character set's control codes beyond C0 and DEL, escaped in every
  // line shown to a person.
  C1Controls c1_controls = C1Controls::kNone;
  // How the lines left for whoever looks (POSIX standard error, the
  // Windows debug output) spell the program's own words: in full where
  // they show every letter of kOwnLetters, else plainly.
  Spelling diagnostics = Spelling::kFull;
};
