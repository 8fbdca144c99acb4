#pragma once

// What a path names, and what a folder holds: thin wrappers of the
// system's calls. Every error pointer may be null.

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process_context.h"
#include "platform/system_error.h"

namespace platform {

// What path names, a link followed: nothing (or nothing this process may
// look at), an ordinary file, a folder, or something else (a pipe, a
// device).
FileFacts::Kind KindOf(const std::string& path);

// What tells one file from every other while it exists, the same for every
// name it has: POSIX, its device and inode; Windows, its volume's serial
// number and its file index. nullopt when it cannot be had.
std::optional<std::string> FileIdentity(const std::string& path);

// The full path of what path names once every link on the way is followed,
// so that a file written there by name replaces what the link leads to, not
// the link: POSIX, realpath; Windows, path itself unless it is a reparse
// point, else the final path Windows gives for it, spelled in the ANSI code
// page. nullopt (and *error) when nothing is there, or the final path
// cannot be spelled.
std::optional<std::string> FinalPath(const std::string& path, SystemError* error);

// Whether path names a folder, not a link, that belongs to this process's
// user and that no one else may read, write or enter: POSIX, owned by the
// effective user and of mode 0700 exactly, as the XDG base directory rules
// ask of the runtime folder. Windows: false (its folders are kept private
// by their access lists, which this does not read).
bool IsPrivateFolder(const std::string& path);

// The last name of path as the system keeps it in full where path may give
// another spelling of it, spelled as Argument::exact spells names: Windows,
// its long name for a short (8.3) one (GetLongPathNameW), in UTF-8 ("Film
// Clip.mpeg" for "C:\v\FILMCL~1.MPE"); nullopt where it cannot be had.
// POSIX: nullopt, a name has one spelling.
std::optional<std::string> LongNameOf(const std::string& path);

// One name directly inside a folder, spelled as arguments are, and what it
// names (a link followed).
struct FolderEntry {
  Argument name;
  FileFacts::Kind kind;
};

// The names directly inside folder, "." and ".." left out, in no
// particular order; nullopt (and *error) when it cannot be listed.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, SystemError* error);

}  // namespace platform
