// A file appended to by several processes on Windows: opened for
// FILE_APPEND_DATA alone, by its UTF-16 name, never through a link, and
// moved aside through a handle to the same file.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/appending_file.h"
#include "platform/code_page_win32.h"
#include "platform/links_win32.h"

namespace platform {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A security descriptor whose DACL grants this process's user alone full
// control, passed on to what is made inside and taking nothing from the
// folder above. get() is null where it cannot be built: what is made then
// takes its folder's DACL (a user's own %LOCALAPPDATA% is private too).
class PrivateSecurity {
 public:
  PrivateSecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize((size + sizeof(void*) - 1) / sizeof(void*));
    const bool got = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    CloseHandle(token);
    if (!got) return;
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    const DWORD acl_size =
        static_cast<DWORD>(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    acl_.resize((acl_size + sizeof(void*) - 1) / sizeof(void*));
    ACL* const acl = reinterpret_cast<ACL*>(acl_.data());
    if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                               FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    ready_ = true;
  }
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  SECURITY_ATTRIBUTES* get() { return ready_ ? &attributes_ : nullptr; }

 private:
  std::vector<void*> user_, acl_;  // pointer-aligned buffers
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

// Makes every missing folder of path; failures show when it is used.
void MakeFolders(const std::wstring& path, SECURITY_ATTRIBUTES* security) {
  for (std::size_t i = 1; i < path.size(); ++i)
    if (IsSeparator(path[i]) && !IsSeparator(path[i - 1]))
      CreateDirectoryW(path.substr(0, i).c_str(), security);
  CreateDirectoryW(path.c_str(), security);
}

}  // namespace

struct AppendingFile::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring folder;  // without a final separator
  std::string path;     // as given, for a failure's words
};

AppendingFile::AppendingFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

AppendingFile::~AppendingFile() { CloseHandle(state_->handle); }

Result<std::unique_ptr<AppendingFile>> AppendingFile::OpenPrivate(const ExactPath& folder,
                                                                  const std::string& name) {
  auto state = std::make_unique<State>();
  state->path = folder.text + "\\" + name;
  const auto failed = [&state](SystemError why) {
    return Failure{"open", state->path, std::move(why)};
  };
  state->folder = win32::WideFromUtf8(folder.text);
  while (state->folder.size() > 1 && IsSeparator(state->folder.back())) state->folder.pop_back();
  if (state->folder.empty()) return failed({ERROR_PATH_NOT_FOUND, {}});
  PrivateSecurity security;
  std::optional<win32::NameFacts> facts = win32::NameFactsOf(state->folder);
  if (!facts) {
    MakeFolders(state->folder, security.get());
    facts = win32::NameFactsOf(state->folder);
  }
  if (!facts) return failed(LastSystemError());
  // A link (a junction, a symbolic link) would have the log written where
  // it points; any other reparse point is refused too.
  switch (win32::KindOfName(facts->attributes, facts->reparse_tag)) {
    case win32::NameKind::kFolder:
      break;
    case win32::NameKind::kLink:
      return failed({0, "ein Link"});
    case win32::NameKind::kFile:
    case win32::NameKind::kOtherReparsePoint:
      return failed({0, "kein Ordner"});
  }
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end,
  // wherever other processes have taken it meanwhile (FILE_READ_DATA is for
  // its last byte). Sharing everything
  // lets others read, append and move it at the same time; no DELETE
  // access, which a reader that does not share deleting would refuse.
  // A link is refused before and after opening: Wine follows one even
  // with FILE_FLAG_OPEN_REPARSE_POINT, which Windows documents to open the
  // link itself; and after, by the handle, what was opened is known to be
  // an ordinary file, whatever took the name meanwhile.
  const std::wstring path = state->folder + L"\\" + win32::WideFromUtf8(name);
  if (const std::optional<win32::NameFacts> existing = win32::NameFactsOf(path)) {
    const win32::NameKind kind = win32::KindOfName(existing->attributes, existing->reparse_tag);
    if (kind == win32::NameKind::kLink || kind == win32::NameKind::kOtherReparsePoint)
      return failed({0, kind == win32::NameKind::kLink ? "ein Link" : "keine gewöhnliche Datei"});
  }
  state->handle = CreateFileW(
      path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security.get(), OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (state->handle == INVALID_HANDLE_VALUE) return failed(LastSystemError());
  const std::optional<win32::NameFacts> opened = GetFileType(state->handle) == FILE_TYPE_DISK
                                                     ? win32::NameFactsOf(state->handle)
                                                     : std::nullopt;
  if (!opened ||
      win32::KindOfName(opened->attributes, opened->reparse_tag) != win32::NameKind::kFile) {
    CloseHandle(state->handle);
    state->handle = INVALID_HANDLE_VALUE;
    return failed({0, "keine gewöhnliche Datei"});
  }
  return std::unique_ptr<AppendingFile>(new AppendingFile(std::move(state)));
}

std::optional<std::uint64_t> AppendingFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(state_->handle, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<char> AppendingFile::LastByte() {
  const std::optional<std::uint64_t> size = Size();
  if (!size || *size == 0) return std::nullopt;
  const std::uint64_t at = *size - 1;
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  char byte;
  DWORD got = 0;
  if (!ReadFile(state_->handle, &byte, 1, &got, &where) || got != 1) return std::nullopt;
  return byte;
}

Result<void> AppendingFile::Append(std::string_view bytes) {
  const auto failed = [this](SystemError why) {
    return Failure{"append to", state_->path, std::move(why)};
  };
  if (bytes.size() > MAXDWORD) return failed({ERROR_INVALID_PARAMETER, {}});
  DWORD put = 0;
  if (!WriteFile(state_->handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
    return failed(LastSystemError());
  if (put != bytes.size()) return failed({0, "nur ein Teil ließ sich schreiben"});
  return {};
}

Result<void> AppendingFile::MoveAside(const std::string& new_name) {
  // By a handle to this very file: it is this file that moves, even if
  // another process has moved it already and a new file has its old name.
  const std::wstring target = state_->folder + L"\\" + win32::WideFromUtf8(new_name);
  const std::size_t size =
      offsetof(FILE_RENAME_INFO, FileName) + (target.size() + 1) * sizeof(wchar_t);
  std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  auto* const rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  const HANDLE mover = ReOpenFile(state_->handle, DELETE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (mover == INVALID_HANDLE_VALUE) return Failure{"move aside", state_->path, LastSystemError()};
  Result<void> moved;
  if (!SetFileInformationByHandle(mover, FileRenameInfo, rename, static_cast<DWORD>(size)))
    moved = Failure{"move aside", state_->path, LastSystemError()};
  CloseHandle(mover);
  return moved;
}

}  // namespace platform
