#pragma once

// What a name on a disk stands for on Windows: a file, a folder, or a link
// to another (a symbolic link, a junction), told from the attributes the
// system keeps and a reparse point's tag. Only the Win32 side of the
// platform layer includes this header.

#include <windows.h>

#include <optional>
#include <string>

namespace platform::win32 {

enum class NameKind {
  kFile,
  kFolder,
  // A reparse point that stands for another name (a symbolic link, a
  // junction, any name surrogate), or whose tag is not known: what is
  // written or made through it lands where it points.
  kLink,
  // Any other reparse point (a cloud placeholder, a deduplicated file):
  // the file itself, kept by a filter that opening it as a reparse point
  // would pass by.
  kOtherReparsePoint,
};

// attributes (FILE_ATTRIBUTE_*) and, where FILE_ATTRIBUTE_REPARSE_POINT is
// among them, the reparse tag (0: not known).
NameKind KindOfName(DWORD attributes, DWORD reparse_tag);

// What the system keeps of a name: its attributes and reparse tag.
struct NameFacts {
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
};

// Of the name path, not followed (the tag from the folder listing, which
// GetFileAttributesW lacks); nullopt where nothing has that name.
std::optional<NameFacts> NameFactsOf(const std::wstring& path);

// Of what the open handle names; nullopt where the system cannot say.
std::optional<NameFacts> NameFactsOf(HANDLE file);

}  // namespace platform::win32
