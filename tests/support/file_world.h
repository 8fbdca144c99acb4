#pragma once

// What the file system contract needs of the running system that a
// portable test cannot make itself.

#include <optional>
#include <string>

namespace test_files {

// The path of something in folder (ending in its separator) that is
// neither a file nor a folder: POSIX, a pipe made there; Windows, the
// device NUL, which every folder names.
std::string MakeOther(const std::string& folder);

// Makes the folder at path one of this user's alone where the system tells
// such a folder by its mode (POSIX: 0700); false where it does not
// (Windows), the folder made all the same.
bool MakePrivateFolder(const std::string& path);

// The path of the file at path by its short (8.3) name, where the system
// keeps one apart from it (Windows, where the volume makes them); nullopt
// elsewhere.
std::optional<std::string> ShortPathOf(const std::string& path);

}  // namespace test_files
