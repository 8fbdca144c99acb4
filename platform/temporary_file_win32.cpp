// The temporary file on Windows: made under a random name beside its
// target, marked delete-on-close until it takes the target's name, so that
// however this process ends Windows removes it with the last handle.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/temporary_file.h"
#include "platform/text_rules.h"
#include "text/text_ops.h"

namespace platform {
namespace {

// How many bytes of path are its folder, up to and including its last
// "\", "/" or drive colon ("C:clip.avs" lies in "C:"); the second byte of
// a double-byte character is never taken for one.
std::size_t FolderLengthOf(const std::string& path) {
  static const LeadBytes lead_bytes = SystemTextRules().lead_bytes;
  return FolderLength(path, kWindowsPaths.folder_ends, lead_bytes);
}

// Windows gives a name to another file only once no handle is open on the
// file that has it: a reader holding it for a moment (another start reading
// its record, a virus scanner) is waited for, this far apart, this often.
constexpr DWORD kHeldNameWaitMs = 10;
constexpr int kHeldNameTries = 20;

// Marks an open file to be deleted when its last handle closes
// (delete_file TRUE), or clears that mark.
bool SetDisposition(HANDLE file, BOOLEAN delete_file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = delete_file;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}
bool MarkDeleteOnClose(HANDLE file) { return SetDisposition(file, TRUE); }
bool ClearDeleteOnClose(HANDLE file) { return SetDisposition(file, FALSE); }

}  // namespace

// The open temporary file. Until it takes the target's name it is marked
// delete-on-close, so that however this process ends, Windows removes it
// with the last handle.
struct TemporaryFile::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;
  std::string target;
  bool marked = false;  // delete-on-close
};

TemporaryFile::TemporaryFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<TemporaryFile>> TemporaryFile::CreateBeside(const std::string& target,
                                                                   const FileFacts& like,
                                                                   const TemporaryNames& names) {
  const auto failed = [&target](SystemError why) {
    return Failure{"create a temporary file for", target, std::move(why)};
  };
  const std::size_t folder_length = FolderLengthOf(target);
  DWORD attributes =
      like.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;

  // Only names that are taken are tried again, and names no one can
  // predict are rarely taken.
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::optional<std::string> name = names();
    if (!name) return failed({0, "kein freier Name für eine Zwischendatei"});
    auto state = std::make_unique<State>();
    state->path = target.substr(0, folder_length) + *name;
    state->target = target;
    // DELETE access for the delete-on-close mark; FILE_SHARE_DELETE alone,
    // so that MoveFileExA can open it to rename it while this handle keeps
    // it marked until just before, and nobody else can read or write it.
    state->handle = CreateFileA(state->path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, attributes, nullptr);
    if (state->handle == INVALID_HANDLE_VALUE) {
      const DWORD failure = GetLastError();
      if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
      return failed({static_cast<long>(failure), {}});
    }
    // Where the mark cannot be set, the destructor still deletes the file.
    state->marked = MarkDeleteOnClose(state->handle);
    return std::unique_ptr<TemporaryFile>(new TemporaryFile(std::move(state)));
  }
  return failed({ERROR_FILE_EXISTS, {}});
}

void TemporaryFile::RemovePending() {}

namespace {

// Closes the file, which its mark deletes; or deletes it by name where it
// could not be marked.
void DiscardTemporaryFile(TemporaryFile::State& state) {
  if (!state.marked) state.marked = MarkDeleteOnClose(state.handle);
  CloseHandle(state.handle);
  state.handle = INVALID_HANDLE_VALUE;
  if (!state.marked) DeleteFileA(state.path.c_str());
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (state_->handle != INVALID_HANDLE_VALUE) DiscardTemporaryFile(*state_);
}

Result<void> TemporaryFile::Write(std::string_view bytes) {
  // WriteFile counts in a DWORD; a GiB at a time is far beyond any block written.
  constexpr std::size_t kLargestWrite = 1 << 30;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
    DWORD put = 0;
    if (!WriteFile(state_->handle, bytes.data(), chunk, &put, nullptr))
      return Failure{"write", state_->target, LastSystemError()};
    if (put == 0) return Failure{"write", state_->target, {ERROR_WRITE_FAULT, {}}};
    bytes.remove_prefix(put);
  }
  return {};
}

Result<void> TemporaryFile::Flush() {
  if (FlushFileBuffers(state_->handle)) return {};
  return Failure{"flush", state_->target, LastSystemError()};
}

Result<void> TemporaryFile::MoveIntoPlace(Placement placement, Durability durability) {
  if (state_->handle == INVALID_HANDLE_VALUE)
    return Failure{"put in place", state_->target, {ERROR_INVALID_HANDLE, {}}};
  // The mark comes off only now: a file marked for deletion cannot be
  // opened, and so not renamed. The handle stays open across the move, so
  // that the file is never without one until it has the target's name.
  if (state_->marked && !ClearDeleteOnClose(state_->handle)) {
    const Failure failure{"put in place", state_->target, LastSystemError()};
    DiscardTemporaryFile(*state_);
    return failure;
  }
  state_->marked = false;
  const DWORD flags = (placement == Placement::kReplace ? MOVEFILE_REPLACE_EXISTING : 0) |
                      (durability == Durability::kOnTheDisk ? MOVEFILE_WRITE_THROUGH : 0);
  bool moved = MoveFileExA(state_->path.c_str(), state_->target.c_str(), flags) != 0;
  for (int tries = 1;
       !moved && placement == Placement::kReplace && tries < kHeldNameTries &&
       (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION);
       ++tries) {
    Sleep(kHeldNameWaitMs);
    moved = MoveFileExA(state_->path.c_str(), state_->target.c_str(), flags) != 0;
  }
  if (!moved) {
    const Failure failure{"put in place", state_->target, LastSystemError()};
    DiscardTemporaryFile(*state_);
    return failure;
  }
  CloseHandle(state_->handle);
  state_->handle = INVALID_HANDLE_VALUE;
  return {};
}

}  // namespace platform
