// What a name stands for, told from the attributes and reparse tags that
// Windows keeps for files, folders, links and other reparse points. Wine
// makes no reparse points, so the table holds what Windows reports for each.
#include "platform/links_win32.h"

#include <gtest/gtest.h>

namespace {

using platform::win32::KindOfName;
using platform::win32::NameKind;

TEST(Win32Links, ALinkIsANameSurrogateOrAReparsePointOfUnknownTag) {
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD kArchive = FILE_ATTRIBUTE_ARCHIVE;
  const struct {
    const char* what;
    DWORD attributes, tag;
    NameKind kind;
  } cases[] = {
      {"a file", kArchive, 0, NameKind::kFile},
      {"a file of no attributes", FILE_ATTRIBUTE_NORMAL, 0, NameKind::kFile},
      {"a folder", kFolder, 0, NameKind::kFolder},
      {"a tag without the attribute", kArchive, IO_REPARSE_TAG_SYMLINK, NameKind::kFile},
      {"a symbolic link to a file", kArchive | kReparse, IO_REPARSE_TAG_SYMLINK, NameKind::kLink},
      {"a symbolic link to a folder", kFolder | kReparse, IO_REPARSE_TAG_SYMLINK, NameKind::kLink},
      {"a junction", kFolder | kReparse, IO_REPARSE_TAG_MOUNT_POINT, NameKind::kLink},
      {"a WSL symbolic link", kArchive | kReparse, 0xA000001D, NameKind::kLink},
      {"a reparse point of unknown tag", kArchive | kReparse, 0, NameKind::kLink},
      {"a deduplicated file", kArchive | FILE_ATTRIBUTE_SPARSE_FILE | kReparse,
       IO_REPARSE_TAG_DEDUP, NameKind::kOtherReparsePoint},
      {"a cloud placeholder folder", kFolder | kReparse, IO_REPARSE_TAG_CLOUD,
       NameKind::kOtherReparsePoint},
      {"a Unix socket", kArchive | kReparse, IO_REPARSE_TAG_AF_UNIX, NameKind::kOtherReparsePoint},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfName(c.attributes, c.tag), c.kind) << c.what;
}

}  // namespace
