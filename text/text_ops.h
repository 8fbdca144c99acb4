#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

// Every "%1" in text replaced by value, left to right; the inserted value is
// never searched again. The search stops at the first NUL byte; a "%" that is
// the second half of a double-byte character is not a placeholder.
std::string FillPlaceholder(std::string_view text, std::string_view value,
                            const LeadBytes& lead = LeadBytes());

// FillPlaceholder(text, value, lead) appended to out.
void AppendFilled(std::string& out, std::string_view text, std::string_view value,
                  const LeadBytes& lead);

// The extension of path, dot included, or "" when the last dot, directory
// separator or stop byte of the path is not a dot.
std::string ExtensionOf(std::string_view path, const PathSyntax& syntax,
                        const LeadBytes& lead = LeadBytes());

// path without the extension that ExtensionOf finds.
std::string WithoutExtension(std::string_view path, const PathSyntax& syntax,
                             const LeadBytes& lead = LeadBytes());

// The exit codes a list such as "0, 1,-2", "0 2" or "0;0xC0000005," names,
// in its order: decimal numbers of 32 bits with an optional sign, or "0x"
// and hex digits of up to 32 bits (the log's spelling), read as the signed
// code; separated by a comma, a semicolon or blanks, with blanks around a
// separator and one separator after the last code allowed. An empty list
// where it holds nothing but blanks; nullopt when it holds anything else.
std::optional<std::vector<std::int32_t>> ExitCodeList(std::string_view list);

// Equal when only the letters a-z are folded to A-Z, whatever the locale.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// c as a small letter when it is one of A-Z; every other byte as it is,
// whatever the locale (a Turkish locale would make "I" a dotless i).
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// text with every A-Z made small, as AsciiLower.
std::string AsciiLower(std::string_view text);

// Whether path is full under syntax. POSIX: it starts with a separator.
// Where paths name drives (a colon among syntax.folder_ends: Windows): a
// drive letter, a colon and a separator, or two separators (a share, or a
// \\?\ or \\.\ path) first; "\v\clip.mkv" lies on the current drive and
// "C:clip.mkv" in the current folder of C:, so neither is.
bool IsFullPath(std::string_view path, const PathSyntax& syntax);

// How many bytes of path are its folder: up to and including its last byte
// from separators; 0 when it has none. A byte that is the second half of a
// double-byte character (by lead) never counts.
std::size_t FolderLength(std::string_view path, std::string_view separators,
                         const LeadBytes& lead = LeadBytes());

// Where the running executable lies. The indexing tools and the settings
// files are looked for in dir.
struct ProgramLocation {
  std::string dir;        // up to and including the last separator; "" if none
  std::string file_name;  // the rest: the executable's name with its extension
};

// Splits the executable's full path at its last separator. A drive colon or
// the other slash does not count, nor, where a separator can end a
// double-byte character (Windows), a separator byte that is the second half
// of one: the path is then walked from its start character by character, as
// every other path rule walks it. A POSIX "/" is always a separator.
ProgramLocation LocateProgram(std::string_view executable_path, const PathSyntax& syntax,
                              const LeadBytes& lead = LeadBytes());
