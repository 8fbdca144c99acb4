#pragma once

// Pieces of the Win32 platform layer that its files share and its tests
// look at, all defined in win32_util.cpp. Only Win32 code includes this
// header.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/startup.h"
#include "text/lead_bytes.h"

// bytes read in the ANSI code page of this process, as UTF-16. Bytes that
// do not decode are replaced; never fails. "" gives "".
std::wstring WideFromAnsi(std::string_view bytes);

// The full path of this program's own file. Starts with a buffer of
// first_buffer_size bytes and grows it until the path fits, so a path is
// never used cut short; "" when the system cannot say.
std::string OwnModuleFileName(DWORD first_buffer_size = MAX_PATH + 1);

// The same path of this program's own file in UTF-16; "" when the system
// cannot say.
std::wstring OwnModuleFileNameWide();

// text in the ANSI code page of this process, but only when the code page
// spells it exactly: the bytes decode to text again, and no character was
// replaced by a default or a look-alike. "" gives "".
std::optional<std::string> ExactAnsiOf(std::wstring_view text);

// path spelled in the ANSI code page so that it still names the same file:
// each name the code page cannot spell exactly is replaced by the short
// (8.3) name that Windows keeps for it; everything else stays as it is.
// nullopt when such a name has no short name the code page can spell (8.3
// names switched off, or nothing of that name there).
std::optional<std::string> AnsiPathOf(std::wstring_view path);

// Whether path is a full path: a drive letter, a colon and a separator, or
// two separators first (a share, or a \\?\ or \\.\ path). A path from the
// root of the current drive (\v\clip.mkv) or relative to a drive's current
// folder (C:clip.mkv) is not.
bool IsFullPath(std::wstring_view path);

// path made full against the current directory by GetFullPathNameW; ""
// when that fails.
std::wstring FullPathOf(const std::wstring& path);

// One argument of the program's command line in both spellings.
struct CommandLineArgument {
  std::string bytes;  // as the ANSI command line spells it
  bool exact = true;  // bytes decode to wide
  std::wstring wide;  // the same argument in UTF-16; "" when the lines do not pair up
};

// The program's arguments from the ANSI and the UTF-16 spelling of the same
// command line. An argument is exact only when its ANSI bytes decode to the
// same UTF-16 argument: the ANSI code page could hold the name as given.
// When the lines split into different numbers of arguments, only the
// exact ones know their UTF-16 spelling.
std::vector<CommandLineArgument> ArgumentsOfCommandLines(std::string_view ansi_line,
                                                         std::wstring_view wide_line,
                                                         const LeadBytes& lead);

// The argument as a path that the whole job can use. A full path that the
// code page holds stays byte for byte as given; one that it does not is
// spelled by AnsiPathOf as given. Any other path is first made full against
// the current directory, where the AVI wrapper does not run. Not exact when
// the path has no such spelling.
ProgramArgument PathArgumentOf(const CommandLineArgument& argument);

// The path of this program's own file as the job uses it: the ANSI module
// file name when it decodes to the UTF-16 one, else that spelled by
// AnsiPathOf; "" when neither names this program's file.
std::string OwnProgramPath();
