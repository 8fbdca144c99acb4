// Folders on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/folders.h"

namespace platform {
namespace {

FileFacts::Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileFacts::Kind::kFile;
  if (S_ISDIR(mode)) return FileFacts::Kind::kFolder;
  return FileFacts::Kind::kOther;
}

}  // namespace

FileFacts::Kind KindOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return FileFacts::Kind::kMissing;
  return KindOfMode(info.st_mode);
}

bool IsPrivateFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 07777) == 0700;
}

std::optional<std::string> FileIdentity(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

std::optional<std::string> FinalPath(const std::string& path, SystemError* error) {
  char* const resolved = realpath(path.c_str(), nullptr);
  if (!resolved) {
    if (error) *error = LastSystemError();
    return std::nullopt;
  }
  std::string final_path(resolved);
  std::free(resolved);
  return final_path;
}

std::optional<std::string> LongNameOf(const std::string&) { return std::nullopt; }

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, SystemError* error) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  DIR* const dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    if (error) *error = {errno, {}};
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const FileFacts::Kind kind = fstatat(fd, entry->d_name, &info, 0) == 0
                                     ? KindOfMode(info.st_mode)
                                     : FileFacts::Kind::kMissing;
    entries.push_back({Argument(name), kind});
    errno = 0;
  }
  const int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    if (error) *error = {read_error, {}};
    return std::nullopt;
  }
  return entries;
}

}  // namespace platform
