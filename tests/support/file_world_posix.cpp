// What the file system contract makes on POSIX systems.
#include <sys/stat.h>

#include "tests/support/file_world.h"

namespace test_files {

std::string MakeOther(const std::string& folder) {
  const std::string path = folder + "pipe";
  mkfifo(path.c_str(), 0600);
  return path;
}

bool MakePrivateFolder(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0700) == 0;
}

std::optional<std::string> ShortPathOf(const std::string&) { return std::nullopt; }

}  // namespace test_files
