#pragma once

// A file that lines are appended to by several processes at once, in a
// folder private to this user: the log.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_error.h"
#include "platform/text_rules.h"

namespace platform {

// The refusal (POSIX) of a folder of another user's for this user's own
// files, or of a folder to be made inside one: "<folder> gehört einem
// anderen Benutzer". Nothing is made in such a folder, so that the superuser started
// with another user's HOME leaves nothing there that the user could
// neither use nor remove. The lock set refuses such a folder the same way.
inline constexpr char kAnotherUsersFolderWords[] = " gehört einem anderen Benutzer";
inline SystemError AnotherUsersFolder(const std::string& folder) {
  return {0, folder + kAnotherUsersFolderWords};
}
inline bool IsAnotherUsersFolder(const SystemError& error) {
  const std::string_view words = kAnotherUsersFolderWords;
  return error.code == 0 && error.reason.size() > words.size() &&
         error.reason.compare(error.reason.size() - words.size(), words.size(), words) == 0;
}

// Each write lands whole at the file's end (POSIX O_APPEND; Windows
// FILE_APPEND_DATA alone). Every call fails quickly rather than wait.
class AppendingFile {
 public:
  // The file name in folder, created where it is missing, and folder with
  // the folders above it. Both are private to this user: POSIX, a new
  // folder 0700 and a new file 0600, and an existing one of this user's
  // with group or other bits loses them; Windows, a new folder or file gets
  // a protected DACL that grants this user alone full control. Fails when
  // folder or the file is a link, when either belongs to another user or a
  // missing folder would have to be made in another user's (POSIX;
  // AnotherUsersFolder, nothing made), or when the file is no ordinary
  // file: a pipe is never waited for.
  static Result<std::unique_ptr<AppendingFile>> OpenPrivate(const ExactPath& folder,
                                                            const std::string& name);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  // The file's size now; nullopt when the system cannot say (the log is
  // then not moved aside).
  std::optional<std::uint64_t> Size();

  // The file's last byte now; nullopt when it is empty or cannot be read
  // (either way no line is known to be unfinished).
  std::optional<char> LastByte();

  // bytes at the file's end in one write, so that no other process's
  // bytes come between them; fails when not all were written.
  Result<void> Append(std::string_view bytes);

  // Gives this very file the name new_name in its folder, replacing any
  // file of that name, while it keeps its place in this object. Fails when
  // it could not: in particular when another process is doing the same, or
  // the file's name already names another file (POSIX), so that of several
  // processes that find the same file too large, one moves it and none
  // moves the file that takes its place.
  Result<void> MoveAside(const std::string& new_name);

  struct State;  // each system's own

 private:
  explicit AppendingFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
