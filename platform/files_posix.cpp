// Files on POSIX systems: whether one exists, reading one, and what a path
// names. Writing goes through a temporary file (temporary_file_posix.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/files.h"

namespace platform {
namespace {

void Report(SystemError* error, SystemError what) {
  if (error) *error = std::move(what);
}

}  // namespace

bool IsExistingFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, SystemError* error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    Report(error, LastSystemError());
    return nullptr;
  }
  // The check after opening covers a file swapped in between.
  const SystemError no_file{0, "it is no ordinary file"};
  if (!S_ISREG(info.st_mode)) {
    Report(error, no_file);
    return nullptr;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Report(error, LastSystemError());
    return nullptr;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    Report(error, no_file);
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(fd));
}

InputFile::~InputFile() { close(static_cast<int>(handle_)); }

std::optional<std::size_t> InputFile::Read(char* buffer, std::size_t size, SystemError* error) {
  while (true) {
    const ssize_t got = read(static_cast<int>(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      Report(error, LastSystemError());
      return std::nullopt;
    }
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

}  // namespace platform
