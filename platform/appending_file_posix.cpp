// A file appended to by several processes on POSIX systems: O_APPEND,
// opened through its folder's descriptor so that neither is a link, and
// moved aside under a lock on the file itself.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/appending_file.h"
#include "platform/private_folder_posix.h"

namespace platform {

struct AppendingFile::State {
  int folder = -1;
  int fd = -1;
  std::string name;
};

AppendingFile::AppendingFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

AppendingFile::~AppendingFile() {
  close(state_->fd);
  close(state_->folder);
}

Result<std::unique_ptr<AppendingFile>> AppendingFile::OpenPrivate(const ExactPath& folder,
                                                                  const std::string& name) {
  auto state = std::make_unique<State>();
  state->name = name;
  const std::string path = folder.text + "/" + name;
  Result<int> opened = OpenPrivateFolder(folder.text);
  if (!opened) return Failure{"open", path, opened.failure().reason};
  state->folder = *opened;
  // O_NONBLOCK: a pipe in the file's place, with no one or someone slow
  // reading, must not hold the program up; O_NOFOLLOW: a link planted in
  // its place is never written through. Read too, for its last byte.
  state->fd = openat(state->folder, name.c_str(),
                     O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                     kPrivateFile);
  if (state->fd < 0) {
    const Failure failure{"open", path, LastSystemError()};
    close(state->folder);
    return failure;
  }
  struct stat info;
  const bool usable = fstat(state->fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      IsOwnAndPrivate(state->fd, info, kPrivateFile);
  if (!usable) {
    close(state->fd);
    close(state->folder);
    return Failure{"open", path, {0, "keine gewöhnliche Datei dieses Benutzers"}};
  }
  return std::unique_ptr<AppendingFile>(new AppendingFile(std::move(state)));
}

std::optional<std::uint64_t> AppendingFile::Size() {
  struct stat info;
  if (fstat(state_->fd, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<char> AppendingFile::LastByte() {
  const std::optional<std::uint64_t> size = Size();
  if (!size || *size == 0) return std::nullopt;
  char byte;
  ssize_t got;
  do {
    got = pread(state_->fd, &byte, 1, static_cast<off_t>(*size - 1));
  } while (got < 0 && errno == EINTR);
  if (got != 1) return std::nullopt;
  return byte;
}

Result<void> AppendingFile::Append(std::string_view bytes) {
  ssize_t put;
  do {
    put = write(state_->fd, bytes.data(), bytes.size());
  } while (put < 0 && errno == EINTR);
  if (put < 0) return Failure{"append to", state_->name, LastSystemError()};
  // A second write could land after another process's bytes: the rest is
  // given up (a full disk, a file size limit).
  if (static_cast<std::size_t>(put) != bytes.size())
    return Failure{"append to", state_->name, {0, "nur ein Teil ließ sich schreiben"}};
  return {};
}

Result<void> AppendingFile::MoveAside(const std::string& new_name) {
  // Whoever holds the lock on this file is moving it; a process that gets
  // the lock later finds the name on another file and leaves that alone.
  if (flock(state_->fd, LOCK_EX | LOCK_NB) != 0)
    return Failure{"move aside", state_->name, LastSystemError()};
  struct stat mine, named;
  const bool same =
      fstat(state_->fd, &mine) == 0 &&
      fstatat(state_->folder, state_->name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
  Result<void> moved;
  if (!same) {
    moved =
        Failure{"move aside", state_->name, {0, "ihr Name gehört einer anderen Datei oder keiner"}};
  } else if (renameat(state_->folder, state_->name.c_str(), state_->folder, new_name.c_str()) !=
             0) {
    moved = Failure{"move aside", state_->name, LastSystemError()};
  }
  flock(state_->fd, LOCK_UN);
  return moved;
}

}  // namespace platform
