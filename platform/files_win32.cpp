// Files on Windows: by their ANSI names, as the rest of the program spells
// paths.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page_win32.h"
#include "platform/files.h"
#include "platform/text_rules.h"
#include "text/text_ops.h"

namespace platform {
namespace {

using win32::WideFromAnsi;

// What GetFileAttributesA tells of path, with the reparse tag of a link.
struct Attributes {
  DWORD bits = 0;
  DWORD reparse_tag = 0;
};

// path's attributes; nullopt when nothing has that name. A file that
// another program holds open where even its attributes cannot be read (a
// paging file) is still found in the folder listing.
std::optional<Attributes> AttributesOf(const std::string& path) {
  Attributes found;
  found.bits = GetFileAttributesA(path.c_str());
  if (found.bits == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME)
      return std::nullopt;
  } else if ((found.bits & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return found;
  }
  // The listing also names a link's kind.
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    if (found.bits == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return found;
  }
  FindClose(search);
  found.bits = entry.dwFileAttributes;
  if (found.bits & FILE_ATTRIBUTE_REPARSE_POINT) found.reparse_tag = entry.dwReserved0;
  return found;
}

// How many bytes of path are its folder, up to and including its last
// "\", "/" or drive colon ("C:clip.avs" lies in "C:"); the second byte of
// a double-byte character is never taken for one.
std::size_t FolderLengthOf(const std::string& path) {
  static const LeadBytes lead_bytes = SystemTextRules().lead_bytes;
  return FolderLength(path, kWindowsPaths.folder_ends, lead_bytes);
}

// Marks an open file to be deleted when its last handle closes, or clears
// that mark.
bool SetDeleteOnClose(HANDLE file, bool delete_on_close) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = delete_on_close ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

}  // namespace

bool IsExistingFile(const std::string& path) {
  if (path.empty() || win32::NamesDeviceOrPipe(path)) return false;
  const std::optional<Attributes> found = AttributesOf(path);
  return found && (found->bits & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, SystemError* error) {
  static constexpr char kNotAFile[] = "it is a device or a pipe, not a file";
  if (win32::NamesDeviceOrPipe(path)) {
    if (error) *error = {0, kNotAFile};
    return nullptr;
  }
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = LastSystemError();
    return nullptr;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    if (error) *error = {0, kNotAFile};
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(reinterpret_cast<std::intptr_t>(file)));
}

InputFile::~InputFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

std::optional<std::size_t> InputFile::Read(char* buffer, std::size_t size, SystemError* error) {
  constexpr std::size_t kLargestRead = 1 << 30;
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer,
                static_cast<DWORD>(std::min(size, kLargestRead)), &got, nullptr)) {
    if (error) *error = LastSystemError();
    return std::nullopt;
  }
  return got;
}

std::optional<std::uint64_t> InputFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

FileFacts LookAt(const std::string& path) {
  FileFacts facts;
  if (path.empty()) return facts;
  if (win32::NamesDeviceOrPipe(path)) {
    facts.kind = FileFacts::Kind::kOther;
    return facts;
  }
  const std::optional<Attributes> found = AttributesOf(path);
  if (!found) return facts;
  // A symbolic link or a junction names another file; other reparse points
  // (a cloud placeholder, a deduplicated file) are the file itself.
  if ((found->bits & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(found->reparse_tag))
    facts.kind = FileFacts::Kind::kOther;
  else if (found->bits & FILE_ATTRIBUTE_DIRECTORY)
    facts.kind = FileFacts::Kind::kFolder;
  else
    facts.kind = FileFacts::Kind::kFile;
  // Windows refuses every writer a file marked read-only.
  facts.marked_read_only =
      (found->bits & FILE_ATTRIBUTE_READONLY) && facts.kind != FileFacts::Kind::kFolder;
  facts.write_denied = facts.marked_read_only;
  facts.attributes = found->bits & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  return facts;
}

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

std::unique_ptr<TemporaryFile> TemporaryFile::CreateBeside(const std::string& target,
                                                           const FileFacts& like,
                                                           const TemporaryNames& names,
                                                           SystemError* error) {
  const std::size_t folder_length = FolderLengthOf(target);
  DWORD attributes =
      like.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;

  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = names();
    if (name.empty()) {
      if (error) *error = {0, "no name was left for a temporary file"};
      return nullptr;
    }
    auto state = std::make_unique<State>();
    state->path = target.substr(0, folder_length) + name;
    state->target = target;
    // DELETE access for the delete-on-close mark; FILE_SHARE_DELETE alone,
    // so that MoveFileExA can open it to rename it while this handle keeps
    // it marked until just before, and nobody else can read or write it.
    state->handle = CreateFileA(state->path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, attributes, nullptr);
    if (state->handle == INVALID_HANDLE_VALUE) {
      const DWORD failure = GetLastError();
      if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
      if (error) *error = {static_cast<long>(failure), {}};
      return nullptr;
    }
    // Where the mark cannot be set, the destructor still deletes the file.
    state->marked = SetDeleteOnClose(state->handle, true);
    return std::unique_ptr<TemporaryFile>(new TemporaryFile(std::move(state)));
  }
  if (error) *error = {ERROR_FILE_EXISTS, {}};
  return nullptr;
}

namespace {

// Closes the file, which its mark deletes; or deletes it by name where it
// could not be marked.
void DiscardTemporaryFile(TemporaryFile::State& state) {
  if (!state.marked) state.marked = SetDeleteOnClose(state.handle, true);
  CloseHandle(state.handle);
  state.handle = INVALID_HANDLE_VALUE;
  if (!state.marked) DeleteFileA(state.path.c_str());
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (state_->handle != INVALID_HANDLE_VALUE) DiscardTemporaryFile(*state_);
}

bool TemporaryFile::Write(std::string_view bytes, SystemError* error) {
  constexpr std::size_t kLargestWrite = 1 << 30;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
    DWORD put = 0;
    if (!WriteFile(state_->handle, bytes.data(), chunk, &put, nullptr)) {
      if (error) *error = LastSystemError();
      return false;
    }
    if (put == 0) {
      if (error) *error = {ERROR_WRITE_FAULT, {}};
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

bool TemporaryFile::Flush(SystemError* error) {
  if (FlushFileBuffers(state_->handle)) return true;
  if (error) *error = LastSystemError();
  return false;
}

bool TemporaryFile::MoveIntoPlace(Placement placement, bool durable, SystemError* error) {
  if (state_->handle == INVALID_HANDLE_VALUE) {
    if (error) *error = {ERROR_INVALID_HANDLE, {}};
    return false;
  }
  // The mark comes off only now: a file marked for deletion cannot be
  // opened, and so not renamed. The handle stays open across the move, so
  // that the file is never without one until it has the target's name.
  if (state_->marked && !SetDeleteOnClose(state_->handle, false)) {
    if (error) *error = LastSystemError();
    DiscardTemporaryFile(*state_);
    return false;
  }
  state_->marked = false;
  const DWORD flags = (placement == Placement::kReplace ? MOVEFILE_REPLACE_EXISTING : 0) |
                      (durable ? MOVEFILE_WRITE_THROUGH : 0);
  if (!MoveFileExA(state_->path.c_str(), state_->target.c_str(), flags)) {
    if (error) *error = LastSystemError();
    DiscardTemporaryFile(*state_);
    return false;
  }
  CloseHandle(state_->handle);
  state_->handle = INVALID_HANDLE_VALUE;
  return true;
}

}  // namespace platform
