#pragma once

// Files and folders: what a path names, reading a file, listing a folder.
// Thin wrappers of the system's calls: which file is read or written how,
// and what is refused, is decided above this layer. Writing goes through
// platform/temporary_file.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Fails when path cannot be opened or is no ordinary file: a pipe or a
  // device is never even opened (opening some has effects, and reading
  // could block or never end).
  static Result<std::unique_ptr<InputFile>> Open(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to size bytes from where the last read ended into buffer: how many,
  // 0 at the end.
  Result<std::size_t> Read(char* buffer, std::size_t size);

  // The file's size now; nullopt when the system cannot say (no reason is
  // worth giving: the size only sizes a buffer).
  std::optional<std::uint64_t> Size();

 private:
  InputFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_;  // a descriptor or a HANDLE
  std::string path_;      // for a failure's words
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

// What path names, a link followed: nothing (or nothing this process may
// look at), an ordinary file, a folder, or something else (a pipe, a
// device). Never fails.
FileFacts::Kind KindOf(const std::string& path);

// What tells one file from every other while it exists, the same for every
// name it has: POSIX, its device and inode; Windows, its volume's serial
// number and its file index. nullopt when it cannot be had: the callers
// then go by the path, and nobody is told why.
std::optional<std::string> FileIdentity(const std::string& path);

// What tells whether a file is still the very file it was, with the bytes
// and times it had: its identity (as FileIdentity gives it; nullopt where
// the file system gives none), its size, its modification time and its
// change time, in the system's own units (POSIX, nanoseconds since 1970;
// Windows, 100-ns ticks since 1601). The change time moves with every
// write and with every setting of the file's times, and no program can set
// it back: it tells a file edited with its modification time put back.
// nullopt where the file system keeps none (FAT on Windows).
struct FileStamp {
  std::optional<std::string> identity;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::optional<std::int64_t> changed;
  bool operator==(const FileStamp& other) const {
    return identity == other.identity && size == other.size && modified == other.modified &&
           changed == other.changed;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the ordinary file path names (a link followed), all of it
// from one look at the file (POSIX: one stat; Windows: one handle); nullopt
// where nothing is there, or a folder, a pipe or a device. Never fails.
std::optional<FileStamp> StampOf(const std::string& path);

// path spelled as the calls of this header take it: POSIX, as it is;
// Windows, in the ANSI code page, each name it cannot spell by its short
// name (win32::AnsiPathOf); nullopt where a name has no such spelling.
std::optional<std::string> SpelledPathOf(const ExactPath& path);

// The full path of what path names once every link on the way is followed,
// so that a file written there by name replaces what the link leads to, not
// the link: POSIX, realpath; Windows, path itself unless it is a reparse
// point, else the final path Windows gives for it, spelled in the ANSI code
// page. Fails when nothing is there, or the final path cannot be spelled.
Result<std::string> FinalPath(const std::string& path);

// Whether path names a folder, not a link, that belongs to this process's
// user and that no one else may read, write or enter: POSIX, owned by the
// effective user and of mode 0700 exactly, as the XDG base directory rules
// ask of the runtime folder. Windows: false (its folders are kept private
// by their access lists, which this does not read).
bool IsPrivateFolder(const std::string& path);

// The last name of path as the system keeps it in full where path may give
// another spelling of it, spelled as Argument::exact spells names: Windows,
// its long name for a short (8.3) one (GetLongPathNameW), in UTF-8 ("Film
// Clip.mpeg" for "C:\v\FILMCL~1.MPE"); nullopt where it cannot be had (the
// name given serves). POSIX: nullopt, a name has one spelling.
std::optional<std::string> LongNameOf(const std::string& path);

// The longest name a file in folder may have, counted as NameLength counts
// it: POSIX, pathconf's _PC_NAME_MAX in bytes; Windows, the volume's
// maximum component length in UTF-16 units. 255, the limit of every common
// file system, where the system cannot say (a folder not there yet, a
// system without a limit).
std::size_t LongestNameIn(const std::string& folder);

// The length of a file's name as its file system counts it: POSIX, its
// bytes; Windows, the UTF-16 units of the name as the ANSI code page spells
// it.
std::size_t NameLength(std::string_view name);

// One name directly inside a folder, spelled as arguments are, and what it
// names (a link followed).
struct FolderEntry {
  Argument name;
  FileFacts::Kind kind;
};

// The names directly inside folder, "." and ".." left out, in no
// particular order.
Result<std::vector<FolderEntry>> ListFolder(const std::string& folder);

}  // namespace platform
