// Files and folders on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/files.h"

namespace platform {
namespace {

FileFacts::Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileFacts::Kind::kFile;
  if (S_ISDIR(mode)) return FileFacts::Kind::kFolder;
  return FileFacts::Kind::kOther;
}

}  // namespace

// Where a system gives no limit (-1 without errno), names are bounded
// elsewhere; the common limit then serves.
constexpr std::size_t kCommonNameLimit = 255;

std::size_t LongestNameIn(const std::string& folder) {
  const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kCommonNameLimit;
}

std::size_t NameLength(std::string_view name) { return name.size(); }

bool IsExistingFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

Result<std::unique_ptr<InputFile>> InputFile::Open(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return Failure{"open", path, LastSystemError()};
  // The check after opening covers a file swapped in between.
  const Failure no_file{"open", path, {0, "keine gewöhnliche Datei"}};
  if (!S_ISREG(info.st_mode)) return no_file;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure{"open", path, LastSystemError()};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return no_file;
  }
  return std::unique_ptr<InputFile>(new InputFile(fd, path));
}

InputFile::~InputFile() { close(static_cast<int>(handle_)); }

Result<std::size_t> InputFile::Read(char* buffer, std::size_t size) {
  while (true) {
    const ssize_t got = read(static_cast<int>(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return Failure{"read", path_, LastSystemError()};
  }
}

std::optional<std::uint64_t> InputFile::Size() {
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

FileFacts LookAt(const std::string& path) {
  FileFacts facts;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return facts;
  if (S_ISDIR(info.st_mode)) {
    facts.kind = FileFacts::Kind::kFolder;
  } else if (!S_ISREG(info.st_mode)) {
    facts.kind = FileFacts::Kind::kOther;
  } else {
    facts.kind = FileFacts::Kind::kFile;
    facts.marked_read_only = (info.st_mode & 0222) == 0;
    facts.write_denied = access(path.c_str(), W_OK) != 0;
    facts.permissions = info.st_mode & 0777;
    facts.owner = static_cast<long>(info.st_uid);
    facts.group = static_cast<long>(info.st_gid);
  }
  return facts;
}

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

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  constexpr std::int64_t kNanoseconds = 1000000000;
  FileStamp stamp;
  // Inode 0 is what some network and FUSE file systems give for none.
  if (info.st_ino != 0)
    stamp.identity = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanoseconds + info.st_mtim.tv_nsec;
  stamp.changed =
      static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNanoseconds + info.st_ctim.tv_nsec;
  return stamp;
}

std::optional<std::string> SpelledPathOf(const ExactPath& path) { return path.text; }

Result<std::string> FinalPath(const std::string& path) {
  char* const resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return Failure{"follow the links of", path, LastSystemError()};
  std::string final_path(resolved);
  std::free(resolved);
  return final_path;
}

std::optional<std::string> LongNameOf(const std::string&) { return std::nullopt; }

Result<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  DIR* const dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    const Failure failure{"list", folder, LastSystemError()};
    if (fd >= 0) close(fd);
    return failure;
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
  if (read_error != 0) return Failure{"list", folder, {read_error, {}}};
  return entries;
}

}  // namespace platform
