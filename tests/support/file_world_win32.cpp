// What the file system contract makes on Windows.
#include <windows.h>

#include "tests/support/file_world.h"

namespace test_files {

std::string MakeOther(const std::string& folder) { return folder + "NUL"; }

bool MakePrivateFolder(const std::string& path) {
  CreateDirectoryA(path.c_str(), nullptr);
  return false;
}

std::optional<std::string> ShortPathOf(const std::string& path) {
  char short_path[MAX_PATH];
  const DWORD got = GetShortPathNameA(path.c_str(), short_path, sizeof short_path);
  if (got == 0 || got >= sizeof short_path) return std::nullopt;
  const std::string spelled(short_path, got);
  if (spelled == path) return std::nullopt;
  return spelled;
}

}  // namespace test_files
