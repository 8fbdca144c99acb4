#pragma once

// The ANSI code page of this process and the UTF-16 names Windows keeps:
// how the Win32 side turns one into the other without naming a different
// file. Only the Win32 side of the platform layer includes this header.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// bytes read in the ANSI code page of this process, as UTF-16. Bytes that
// do not decode are replaced; never fails. "" gives "".
std::wstring WideFromAnsi(std::string_view bytes);

// bytes read as UTF-8, as UTF-16; what does not decode is replaced. ""
// gives "".
std::wstring WideFromUtf8(std::string_view bytes);

// text in UTF-8; a lone surrogate becomes U+FFFD. "" gives "".
std::string Utf8FromWide(std::wstring_view text);

// text in the ANSI code page, but only when the code page spells it
// exactly: the bytes decode to the same text again, and no character was
// replaced by a default or a look-alike. "" gives "".
std::optional<std::string> ExactAnsiOf(std::wstring_view text);

// text with every character the ANSI code page cannot spell exactly
// written out as "\u" and its code in four small hex digits ("\U" and
// eight beyond U+FFFF), so that the code page's spelling of it holds no
// look-alike: U+0151 (an o with a double acute) becomes the six characters
// \u0151 under code page 1252, never an "o". "" gives "".
std::wstring WrittenOutBeyondTheCodePage(std::wstring_view text);

// text in the ANSI code page as well as it goes: what the code page cannot
// hold becomes a look-alike or its default character ("?").
std::string BestAnsiOf(std::wstring_view text);

// path spelled in the ANSI code page so that it still names the same file:
// each name the code page cannot spell exactly is replaced by the short
// (8.3) name that Windows keeps for it; everything else stays as it is.
// Relative paths work too, against the current directory. nullopt when
// such a name has no short name the code page can spell (8.3 names
// switched off, or nothing of that name there).
std::optional<std::string> AnsiPathOf(std::wstring_view path);

// Whether path names a device or a pipe rather than a file on a disk, told
// from the path alone, so that such a thing is never opened: DOS device
// names anywhere (NUL, C:\v\CON), and anything else in the device and
// long-path namespaces (\\.\ and \\?\ first) but paths on a drive, a
// share or a volume.
bool NamesDeviceOrPipe(const std::string& path);

// path made full against the current folder by GetFullPathNameW; nullopt
// when that fails.
std::optional<std::wstring> FullPathOf(const std::wstring& path);

// The value of the environment variable in UTF-16; nullopt when it is not
// set. (Wine's GetEnvironmentVariableA cuts a value under a double-byte
// code page to as many bytes as it has UTF-16 units.)
std::optional<std::wstring> WideEnvironmentVariable(const wchar_t* name);

// The full path of this program's own file in the ANSI code page. Starts
// with a buffer of first_buffer_size bytes and grows it until the path
// fits, so that a path is never used cut short; nullopt when the system
// cannot say.
std::optional<std::string> OwnModuleFileName(DWORD first_buffer_size = MAX_PATH + 1);

// The same path in UTF-16; nullopt when the system cannot say.
std::optional<std::wstring> OwnModuleFileNameWide();

}  // namespace platform::win32
