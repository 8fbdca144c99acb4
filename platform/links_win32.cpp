// Links and other reparse points on Windows.
#include "platform/links_win32.h"

namespace platform::win32 {

NameKind KindOfName(DWORD attributes, DWORD reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return reparse_tag == 0 || IsReparseTagNameSurrogate(reparse_tag)
               ? NameKind::kLink
               : NameKind::kOtherReparsePoint;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? NameKind::kFolder : NameKind::kFile;
}

std::optional<NameFacts> NameFactsOf(const std::wstring& path) {
  NameFacts facts;
  facts.attributes = GetFileAttributesW(path.c_str());
  if (facts.attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return facts;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return facts;
  FindClose(search);
  // dwReserved0 holds the tag of a reparse point's entry.
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    facts.reparse_tag = entry.dwReserved0;
  return facts;
}

std::optional<NameFacts> NameFactsOf(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info))
    return std::nullopt;
  return NameFacts{info.FileAttributes, info.ReparseTag};
}

}  // namespace platform::win32
