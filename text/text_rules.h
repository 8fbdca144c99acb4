#pragma once

#include <functional>
#include <string_view>

#include "text/control_bytes.h"
#include "text/lead_bytes.h"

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
};

inline constexpr PathSyntax kWindowsPaths{'\\', "\\/", "\\:", true, false, "", "~", "\\/:", false};
inline constexpr PathSyntax kPosixPaths{'/', "/", "/", false, true, ".sample", ".", "/", true};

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
};
