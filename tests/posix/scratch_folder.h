#pragma once

// A fresh folder for a POSIX test, under $TMPDIR or /tmp.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace posix_test {

// A fresh, empty folder; its path has no symbolic link in it (as the
// program sees its own folder) and ends in "/".
inline std::string MakeScratchFolder(const std::string& name_prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name_prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return std::filesystem::canonical(pattern).string() + "/";
}

}  // namespace posix_test
