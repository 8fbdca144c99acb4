#pragma once

// Files: thin wrappers of the system's calls. Which file is written how,
// and what is refused, is decided above this layer. Every error pointer may
// be null.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_error.h"
#include "platform/text_rules.h"

namespace platform {

// Whether path names an existing file that is not a folder. Never fails.
// Windows: its attributes, or, for a file another program holds open, the
// folder listing.
bool IsExistingFile(const std::string& path);

// An ordinary file opened for reading, shared with other readers. It stays
// the file it was when opened, even if its name is given to another file
// meanwhile.
class InputFile {
 public:
  // nullptr (and *error) when path cannot be opened or is no ordinary file:
  // a pipe or a device is never even opened (opening some has effects, and
  // reading could block or never end).
  static std::unique_ptr<InputFile> Open(const std::string& path, SystemError* error);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to size bytes from where the last read ended into buffer: how many,
  // 0 at the end; nullopt (and *error) when reading failed.
  std::optional<std::size_t> Read(char* buffer, std::size_t size, SystemError* error);

  // The file's size now; nullopt when the system cannot say.
  std::optional<std::uint64_t> Size();

  // The file's last byte now; nullopt when it is empty or cannot be read.
  std::optional<char> LastByte();

 private:
  explicit InputFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // a descriptor or a HANDLE
};

// What a path names now, without following a link, and what a file that
// replaces it keeps of it.
struct FileFacts {
  enum class Kind { kMissing, kFile, kFolder, kOther };  // kOther: a link, a pipe, a device
  Kind kind = Kind::kMissing;
  // Its own mark against every writer: POSIX, no write permission bit at
  // all (which the system lets the superuser write through); Windows, its
  // read-only attribute.
  bool marked_read_only = false;
  // The system would refuse this process to write it (POSIX: access(W_OK);
  // Windows: its read-only attribute).
  bool write_denied = false;
  // Kept by a successor, where the system lets this process set them.
  // POSIX: permission bits, owner and group; Windows: attributes such as
  // hidden and system.
  unsigned long permissions = 0;
  long owner = -1;
  long group = -1;
  unsigned long attributes = 0;
};
FileFacts LookAt(const std::string& path);

enum class Placement {
  kReplace,        // an existing file of the target's name is replaced
  kOnlyWhereNone,  // a name that is taken stays as it is: the move fails
};

// Gives, on each call, another file name (no folder) for a temporary
// file; "" when there is none.
using TemporaryNames = std::function<std::string()>;

// A new file in a target's folder, written and then given the target's
// name. Until then it has no name others can see where the system allows
// (Linux: O_TMPFILE), else one of names (tried until one is free); and it
// is removed however the program ends before: an exception, any signal
// that would end the program (POSIX; a crash through EndQuietlyOnCrash), a
// killed process (Windows: a delete-on-close disposition until the move).
class TemporaryFile {
 public:
  // The file beside target, taking over what like carries (best effort).
  // nullptr (and *error) when none can be made there.
  static std::unique_ptr<TemporaryFile> CreateBeside(const std::string& target,
                                                     const FileFacts& like,
                                                     const TemporaryNames& names,
                                                     SystemError* error);
  // Removes the file unless it has taken the target's name.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // All of bytes, appended; false (and *error) when any failed.
  bool Write(std::string_view bytes, SystemError* error);

  // Everything written so far onto the disk (fsync, FlushFileBuffers).
  bool Flush(SystemError* error);

  // Closes the file and gives it the target's name. durable: the name is on
  // the disk when this returns (POSIX: the folder is synced; Windows:
  // MOVEFILE_WRITE_THROUGH); the bytes are the caller's to Flush first.
  // False (and *error) when the file could not take the name; it is
  // removed then.
  bool MoveIntoPlace(Placement placement, bool durable, SystemError* error);

  struct State;  // each system's own

 private:
  explicit TemporaryFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The refusal (POSIX) of a folder of another user's for this user's own
// files, or of a folder to be made inside one: "<folder> belongs to another
// user". Nothing is made in such a folder, so that the superuser started
// with another user's HOME leaves nothing there that the user could
// neither use nor remove.
inline constexpr char kAnotherUsersFolderWords[] = " belongs to another user";
inline SystemError AnotherUsersFolder(const std::string& folder) {
  return {0, folder + kAnotherUsersFolderWords};
}
inline bool IsAnotherUsersFolder(const SystemError& error) {
  const std::string_view words = kAnotherUsersFolderWords;
  return error.code == 0 && error.reason.size() > words.size() &&
         error.reason.compare(error.reason.size() - words.size(), words.size(), words) == 0;
}

// A file that lines are appended to, by several processes at once, each
// write landing whole at the file's end (POSIX O_APPEND; Windows
// FILE_APPEND_DATA alone). Every call fails quickly rather than wait.
class AppendingFile {
 public:
  // The file name in folder, created where it is missing, and folder with
  // the folders above it. Both are private to this user: POSIX, a new
  // folder 0700 and a new file 0600, and an existing one of this user's
  // with group or other bits loses them; Windows, a new folder or file gets
  // a protected DACL that grants this user alone full control. nullptr
  // (and *error) when folder or the file is a link, when either belongs to
  // another user or a missing folder would have to be made in another
  // user's (POSIX; AnotherUsersFolder, nothing made), or when the file is
  // no ordinary file: a pipe is never waited for.
  static std::unique_ptr<AppendingFile> OpenPrivate(const ExactPath& folder,
                                                    const std::string& name, SystemError* error);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  // The file's size now; nullopt when the system cannot say.
  std::optional<std::uint64_t> Size();

  // The file's last byte now; nullopt when it is empty or cannot be read.
  std::optional<char> LastByte();

  // bytes at the file's end in one write, so that no other process's
  // bytes come between them; false (and *error) when not all were written.
  bool Append(std::string_view bytes, SystemError* error);

  // Gives this very file the name new_name in its folder, replacing any
  // file of that name, while it keeps its place in this object. False (and
  // *error) when it could not: in particular when another process is doing
  // the same, or the file's name already names another file (POSIX), so
  // that of several processes that find the same file too large, one moves
  // it and none moves the file that takes its place.
  bool MoveAside(const std::string& new_name, SystemError* error);

  struct State;  // each system's own

 private:
  explicit AppendingFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
