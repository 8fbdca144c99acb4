#pragma once

// Between the POSIX side's temporary file and the rest of that side. What
// it needs of the system: files that have no name until they are complete,
// where the system has them (Linux: O_TMPFILE, temporary_file_linux.cpp);
// elsewhere (temporary_file_plain.cpp) those calls fail with ENOTSUP and
// the file is made under a temporary name instead. And what a crash's
// handler needs of it.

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

// Removes the temporary file that has a name of its own now, if one has;
// safe in a signal handler.
void RemovePendingTemporaryFile();

}  // namespace platform
