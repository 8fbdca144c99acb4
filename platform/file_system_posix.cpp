// Files on POSIX systems. Only generic POSIX code lives here.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/posix_util.h"

namespace {

// Writes all of bytes; false on any failure (a full disk, a file size limit).
bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (!(put < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// Writes the bytes of source into a file that nothing else had the name of:
// never through a link, never into a pipe or a device. The file is closed;
// false when any step failed, and the file is removed then.
bool WriteNewFile(const std::string& path, const BytesSource& source, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = (mode == 0 || fchmod(fd, mode) == 0) &&
            source([fd](std::string_view piece) { return WriteAll(fd, piece); });
  if (close(fd) != 0) ok = false;
  if (!ok) {
    const int error = errno;
    unlink(path.c_str());
    errno = error;
  }
  return ok;
}

// A complete new file beside target (in the same folder, so that it can take
// the target's name) holding the bytes of source; its path, or "" when none
// could be written. mode 0 leaves the mode of a new file.
std::string WriteTemporaryBeside(const std::string& target, const BytesSource& source,
                                 mode_t mode) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary =
        folder + ".vidbinder-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
    if (WriteNewFile(temporary, source, mode)) return temporary;
    if (errno != EEXIST) return std::string();  // taken names only are tried again
  }
  return std::string();
}

// An ordinary file opened for reading, or -1. A pipe or a device is not
// even opened (opening some has effects, and reading could block or never
// end); the check after opening covers a file swapped in between.
int OpenOrdinaryFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
  close(fd);
  return -1;
}

// Hands the bytes of fd from its start to its end, in blocks, to put.
bool ReadAllFrom(int fd, const BytesSink& put) {
  // Small enough to stay in cache while the bytes are used, large enough
  // that each read costs little.
  constexpr std::size_t kBlockSize = std::size_t{256} * 1024;
  const std::unique_ptr<char[]> buffer(new char[kBlockSize]);
  off_t offset = 0;
  while (true) {
    const ssize_t got = pread(fd, buffer.get(), kBlockSize, offset);
    if (got > 0) {
      if (!put(std::string_view(buffer.get(), static_cast<std::size_t>(got)))) return false;
      offset += got;
    } else if (got == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

class PosixFileReader : public FileReader {
 public:
  explicit PosixFileReader(int fd) : fd_(fd) {}
  ~PosixFileReader() override { close(fd_); }
  PosixFileReader(const PosixFileReader&) = delete;
  PosixFileReader& operator=(const PosixFileReader&) = delete;

  bool ReadFromStart(const BytesSink& put) override { return ReadAllFrom(fd_, put); }

 private:
  const int fd_;
};

// A source of the one piece bytes.
BytesSource WholeBytes(const std::string& bytes) {
  return [&bytes](const BytesSink& put) { return put(bytes); };
}

}  // namespace

bool RealFileSystem::IsExistingFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<std::string> RealFileSystem::ReadWholeFile(const std::string& path) {
  const int fd = OpenOrdinaryFile(path);
  if (fd < 0) return std::nullopt;
  // The buffer is reserved at the file's size, so the text is never moved
  // while it grows.
  std::string content;
  struct stat info;
  if (fstat(fd, &info) == 0) content.reserve(static_cast<std::size_t>(info.st_size));
  const bool ok = ReadAllFrom(fd, [&content](std::string_view block) {
    content += block;
    return true;
  });
  close(fd);
  if (!ok) return std::nullopt;
  return content;
}

std::unique_ptr<FileReader> RealFileSystem::OpenForReading(const std::string& path) {
  const int fd = OpenOrdinaryFile(path);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFileReader>(fd);
}

bool RealFileSystem::WriteWholeFile(const std::string& path, const std::string& bytes) {
  return WriteWholeFileFrom(path, WholeBytes(bytes));
}

bool RealFileSystem::WriteWholeFileFrom(const std::string& path, const BytesSource& source) {
  // An ordinary file keeps its permissions, and one its owner made read-only
  // is not replaced, as writing into it would fail.
  mode_t mode = 0;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    if (access(path.c_str(), W_OK) != 0) return false;
    mode = info.st_mode & 0777;
  }
  const std::string temporary = WriteTemporaryBeside(path, source, mode);
  if (temporary.empty()) return false;
  if (rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

bool RealFileSystem::CreateNewFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = WriteTemporaryBeside(path, WholeBytes(bytes), 0);
  if (temporary.empty()) return false;
  // A second name for the complete file; link never replaces what is there.
  bool created = link(temporary.c_str(), path.c_str()) == 0;
  const bool no_links_here =
      !created && (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS);
  unlink(temporary.c_str());
  // A file system without hard links: the file is made under its own name,
  // still only where none was, and removed again if it cannot be completed.
  if (no_links_here) created = WriteNewFile(path, WholeBytes(bytes), 0);
  return created;
}
