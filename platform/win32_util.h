#pragma once

// Pieces of the Win32 platform layer that its files share and its tests
// look at, all defined in win32_util.cpp. Only Win32 code includes this
// header.

#include <windows.h>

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

// The program's arguments from the ANSI and the UTF-16 spelling of the same
// command line. An argument is exact only when its ANSI bytes decode to the
// same UTF-16 argument: the ANSI code page could hold the name as given.
std::vector<ProgramArgument> ArgumentsOfCommandLines(std::string_view ansi_line,
                                                     std::wstring_view wide_line,
                                                     const LeadBytes& lead);
