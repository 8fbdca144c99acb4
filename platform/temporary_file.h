#pragma once

// The safe write's primitive: a new file beside its target, written whole
// and then given the target's name, removed however the program ends
// before.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/system_error.h"

namespace platform {

enum class Placement {
  kReplace,        // an existing file of the target's name is replaced
  kOnlyWhereNone,  // a name that is taken stays as it is: the move fails
};

enum class Durability {
  kAsTheSystemLikes,  // the name reaches the disk when the system writes it back
  kOnTheDisk,         // the name is on the disk when the move returns
};

// Gives, on each call, another file name (no folder) for a temporary
// file; nullopt when there is none (the system gave no random numbers),
// which fails the file with words of its own.
using TemporaryNames = std::function<std::optional<std::string>()>;

// A new file in a target's folder, written and then given the target's
// name. Until then it has no name others can see where the system allows
// (Linux: O_TMPFILE), else one of names (tried until one is free); and it
// is removed however the program ends before: an exception, any signal
// that would end the program (POSIX; a crash through EndQuietlyOnCrash), a
// killed process (Windows: a delete-on-close disposition until the move).
// Every failure names the target.
class TemporaryFile {
 public:
  // The file beside target, taking over what like carries (best effort).
  static Result<std::unique_ptr<TemporaryFile>> CreateBeside(const std::string& target,
                                                             const FileFacts& like,
                                                             const TemporaryNames& names);
  // Removes the file unless it has taken the target's name.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // All of bytes, appended.
  Result<void> Write(std::string_view bytes);

  // Everything written so far onto the disk (fsync, FlushFileBuffers).
  Result<void> Flush();

  // Closes the file and gives it the target's name (POSIX kOnTheDisk: the
  // folder is synced; Windows: MOVEFILE_WRITE_THROUGH); the bytes are the
  // caller's to Flush first. Where it fails, the file is removed, unless
  // only the durability of its new name is in doubt.
  Result<void> MoveIntoPlace(Placement placement, Durability durability);

  // Removes the temporary file that has a name of its own now, if one has;
  // safe in a signal handler. Windows: nothing to do, the system removes a
  // file marked delete-on-close with the process.
  static void RemovePending();

  struct State;  // each system's own

 private:
  explicit TemporaryFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
