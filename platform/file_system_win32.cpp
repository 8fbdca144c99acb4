// Files on Windows. Only Win32 code lives here.
#include "platform/file_system.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

// Closes a file handle on every way out, exceptions included.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (is_open()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes now; false when closing reports a failure (a delayed write error).
  bool Close() {
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// The folder part of path, up to and including its last "\", "/" or ":";
// the second byte of a double-byte character is never taken for one.
std::string FolderOf(const std::string& path) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      end = i + 1;
    }
  }
  return path.substr(0, end);
}

// Writes all of bytes; false when any of it failed.
bool WriteAll(FileHandle& file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    constexpr std::size_t kLargestWrite = 1 << 30;
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = static_cast<DWORD>(left < kLargestWrite ? left : kLargestWrite);
    DWORD put = 0;
    if (!WriteFile(file.get(), bytes.data() + done, chunk, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// Writes the bytes of source and closes the file; false when any of it failed.
bool WriteAllAndClose(FileHandle& file, const BytesSource& source) {
  return source([&file](std::string_view piece) { return WriteAll(file, piece); }) && file.Close();
}

// A disk file opened for reading while others may read it too, or an
// invalid handle. A pipe or a device is no settings file: reading it could
// block.
HANDLE OpenDiskFileForReading(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || GetFileType(file) == FILE_TYPE_DISK) return file;
  CloseHandle(file);
  return INVALID_HANDLE_VALUE;
}

class Win32FileReader : public FileReader {
 public:
  explicit Win32FileReader(HANDLE file) : file_(file) {}

  bool ReadFromStart(const BytesSink& put) override {
    // Small enough to stay in cache while the bytes are used, large enough
    // that each read costs little.
    constexpr DWORD kBlockSize = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN)) return false;
    while (true) {
      DWORD got = 0;
      if (!ReadFile(file_.get(), buffer.get(), kBlockSize, &got, nullptr)) return false;
      if (got == 0) return true;
      if (!put(std::string_view(buffer.get(), got))) return false;
    }
  }

 private:
  FileHandle file_;
};

// A source of the one piece bytes.
BytesSource WholeBytes(const std::string& bytes) {
  return [&bytes](const BytesSink& put) { return put(bytes); };
}

// A complete new file beside target (in the same folder, so that it can take
// the target's name) holding the bytes of source; its path, or "" when none
// could be written.
std::string WriteTemporaryBeside(const std::string& target, const BytesSource& source) {
  const std::string folder = FolderOf(target);
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = folder + "~vidbinder-" + std::to_string(GetCurrentProcessId()) +
                                  "-" + std::to_string(serial++) + ".tmp";
    // Nobody else may open it while it is being written.
    FileHandle file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.is_open()) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return std::string();
    }
    if (WriteAllAndClose(file, source)) return temporary;
    if (file.is_open()) file.Close();
    DeleteFileA(temporary.c_str());
    return std::string();
  }
  return std::string();
}

}  // namespace

bool RealFileSystem::IsExistingFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
    return false;
  // Some other failure, such as a file that another program holds open
  // without sharing: the folder listing still knows the file.
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> RealFileSystem::ReadWholeFile(const std::string& path) {
  FileHandle file(OpenDiskFileForReading(path));
  if (!file.is_open()) return std::nullopt;
  // The file is read straight into a buffer of its size (and one byte more,
  // to see its end): one copy, never a reallocation. A file that grows
  // meanwhile is read on to its end all the same.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return std::nullopt;
  std::string content(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
  std::size_t got_total = 0;
  while (true) {
    if (got_total == content.size()) content.resize(content.size() + 64 * 1024);
    const std::size_t room = content.size() - got_total;
    constexpr std::size_t kLargestRead = 1 << 30;
    DWORD got = 0;
    if (!ReadFile(file.get(), &content[got_total],
                  static_cast<DWORD>(room < kLargestRead ? room : kLargestRead), &got, nullptr))
      return std::nullopt;
    if (got == 0) break;
    got_total += got;
  }
  content.resize(got_total);
  return content;
}

std::unique_ptr<FileReader> RealFileSystem::OpenForReading(const std::string& path) {
  const HANDLE file = OpenDiskFileForReading(path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32FileReader>(file);
}

bool RealFileSystem::WriteWholeFile(const std::string& path, const std::string& bytes) {
  return WriteWholeFileFrom(path, WholeBytes(bytes));
}

bool RealFileSystem::WriteWholeFileFrom(const std::string& path, const BytesSource& source) {
  // A file its owner made read-only is not replaced, as writing into it
  // would fail (Windows refuses it too; Wine may not).
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return false;
  const std::string temporary = WriteTemporaryBeside(path, source);
  if (temporary.empty()) return false;
  if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(temporary.c_str());
  return false;
}

bool RealFileSystem::CreateNewFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = WriteTemporaryBeside(path, WholeBytes(bytes));
  if (temporary.empty()) return false;
  // Without MOVEFILE_REPLACE_EXISTING, a name that is taken stays as it is.
  if (MoveFileExA(temporary.c_str(), path.c_str(), 0)) return true;
  DeleteFileA(temporary.c_str());
  return false;
}
