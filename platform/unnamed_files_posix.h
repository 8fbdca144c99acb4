#pragma once

// Files that have no name until they are complete, where the system has
// them (Linux: O_TMPFILE); elsewhere every call fails with ENOTSUP and the
// caller takes a named temporary file instead.

#include <sys/types.h>

#include <string>

namespace platform {

// A new file without a name in folder ("" for the current one), open for
// writing; -1 (errno) where there is none.
int OpenUnnamedFile(const std::string& folder);

// Gives the file of fd, made by OpenUnnamedFile, the name path, only where
// nothing has that name (EEXIST otherwise).
bool NameUnnamedFile(int fd, const std::string& path);

// Renames from to to only where nothing has the name to (EEXIST
// otherwise); ENOSYS or EINVAL where the file system cannot promise it.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace platform
