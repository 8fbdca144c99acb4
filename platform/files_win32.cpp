// Files and folders on Windows: by their ANSI names, as the rest of the
// program spells paths; a name in a folder that the code page cannot spell
// by its short name.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page_win32.h"
#include "platform/files.h"

namespace platform {
namespace {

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

}  // namespace

bool IsExistingFile(const std::string& path) {
  if (path.empty() || win32::NamesDeviceOrPipe(path)) return false;
  const std::optional<Attributes> found = AttributesOf(path);
  return found && (found->bits & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<std::unique_ptr<InputFile>> InputFile::Open(const std::string& path) {
  const Failure not_a_file{"open", path, {0, "ein Gerät oder eine Pipe, keine Datei"}};
  if (win32::NamesDeviceOrPipe(path)) return not_a_file;
  // Delete sharing lets another program delete or rename this file while
  // it is read; this handle keeps reading the file it opened. Another file
  // still cannot take its name until the handle is closed (a writer of the
  // name tries again).
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure{"open", path, LastSystemError()};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return not_a_file;
  }
  return std::unique_ptr<InputFile>(new InputFile(reinterpret_cast<std::intptr_t>(file), path));
}

InputFile::~InputFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

Result<std::size_t> InputFile::Read(char* buffer, std::size_t size) {
  // ReadFile counts in a DWORD; a GiB at a time is far beyond any block asked for.
  constexpr std::size_t kLargestRead = 1 << 30;
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer,
                static_cast<DWORD>(std::min(size, kLargestRead)), &got, nullptr))
    return Failure{"read", path_, LastSystemError()};
  return static_cast<std::size_t>(got);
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

FileFacts::Kind KindOf(const std::string& path) {
  if (path.empty()) return FileFacts::Kind::kMissing;
  if (win32::NamesDeviceOrPipe(path)) return FileFacts::Kind::kOther;
  if (IsExistingFile(path)) return FileFacts::Kind::kFile;
  const DWORD attributes = GetFileAttributesW(win32::WideFromAnsi(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return FileFacts::Kind::kFolder;
  return FileFacts::Kind::kMissing;
}

// Nothing on Windows asks for it: its turns are named objects, not files.
bool IsPrivateFolder(const std::string&) { return false; }

namespace {

// A handle to the file or folder at path for a look at its facts only: no
// access asked for, and every sharing allowed, so that a file another
// program holds open is told apart too; INVALID_HANDLE_VALUE for none.
HANDLE OpenForFacts(const std::string& path) {
  if (path.empty() || win32::NamesDeviceOrPipe(path)) return INVALID_HANDLE_VALUE;
  return CreateFileW(win32::WideFromAnsi(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::optional<std::string> FileIdentity(const std::string& path) {
  const HANDLE file = OpenForFacts(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION facts;
  const bool known = GetFileInformationByHandle(file, &facts) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return std::to_string(facts.dwVolumeSerialNumber) + ":" +
         std::to_string((static_cast<unsigned long long>(facts.nFileIndexHigh) << 32) |
                        facts.nFileIndexLow);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  // All facts from this one handle, so that they are of one file.
  const HANDLE file = OpenForFacts(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION facts;
  FILE_BASIC_INFO times;
  const bool known = GetFileType(file) == FILE_TYPE_DISK &&
                     GetFileInformationByHandle(file, &facts) != 0 &&
                     GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) != 0;
  // ReFS's 64-bit file index need not be unique; its 128-bit id is. Volumes
  // that do not know it (before Windows 8, FAT) answer with a failure.
  FILE_ID_INFO wide_id;
  const bool has_wide_id =
      known && GetFileInformationByHandleEx(file, FileIdInfo, &wide_id, sizeof wide_id) != 0;
  CloseHandle(file);
  if (!known || (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  FileStamp stamp;
  const unsigned long long index =
      (static_cast<unsigned long long>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
  bool beyond_64_bits = false;
  if (has_wide_id)
    for (int i = 8; i < 16; ++i) beyond_64_bits |= wide_id.FileId.Identifier[i] != 0;
  if (beyond_64_bits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "0x";
    for (int i = 15; i >= 0; --i) {
      id += kHex[wide_id.FileId.Identifier[i] >> 4];
      id += kHex[wide_id.FileId.Identifier[i] & 0xF];
    }
    stamp.identity = std::to_string(facts.dwVolumeSerialNumber) + ":" + id;
  } else if (facts.dwVolumeSerialNumber != 0 || index != 0) {
    // Both 0 is what some NAS and FUSE file systems give for none.
    stamp.identity = std::to_string(facts.dwVolumeSerialNumber) + ":" + std::to_string(index);
  }
  stamp.size = (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
  stamp.modified = times.LastWriteTime.QuadPart;
  if (times.ChangeTime.QuadPart != 0) stamp.changed = times.ChangeTime.QuadPart;
  return stamp;
}

std::optional<std::string> SpelledPathOf(const ExactPath& path) {
  return win32::AnsiPathOf(win32::WideFromUtf8(path.text));
}

Result<std::string> FinalPath(const std::string& path) {
  const auto fail = [&path](SystemError why) {
    return Failure{"follow the links of", path, std::move(why)};
  };
  if (path.empty() || win32::NamesDeviceOrPipe(path)) return fail({ERROR_FILE_NOT_FOUND, {}});
  const std::wstring wide = win32::WideFromAnsi(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(LastSystemError());
  // Only a reparse point leads elsewhere; any other path keeps the
  // spelling it was given (its short names too).
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  const HANDLE file =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(LastSystemError());
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = 0;
  while (true) {
    length = GetFinalPathNameByHandleW(file, final_path.data(),
                                       static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
    if (length < final_path.size()) break;
    final_path.resize(length);  // the size it needs, its NUL included
  }
  const SystemError why = LastSystemError();
  CloseHandle(file);
  if (length == 0) return fail(why);
  final_path.resize(length);
  // "\\?\C:\v" and "\\?\UNC\server\share" as the ANSI calls take them.
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    final_path.replace(0, 8, L"\\\\");
  } else if (final_path.rfind(L"\\\\?\\", 0) == 0 && final_path.size() > 5 &&
             final_path[5] == L':') {
    final_path.erase(0, 4);
  }
  std::optional<std::string> spelled = win32::AnsiPathOf(final_path);
  if (!spelled) return fail({0, "der Name lässt sich in der Codepage nicht schreiben"});
  return std::move(*spelled);
}

// NTFS, exFAT and FAT32 alike; where the volume cannot be asked.
constexpr std::size_t kCommonNameLimit = 255;

std::size_t LongestNameIn(const std::string& folder) {
  // The volume's root from the folder's full path, a share's or a mounted
  // folder's too.
  const std::wstring wide = win32::WideFromAnsi(folder.empty() ? "." : folder);
  std::wstring root(wide.size() + MAX_PATH, L'\0');
  if (!GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())))
    return kCommonNameLimit;
  DWORD longest = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) ||
      longest == 0)
    return kCommonNameLimit;
  return longest;
}

std::size_t NameLength(std::string_view name) { return win32::WideFromAnsi(name).size(); }

std::optional<std::string> LongNameOf(const std::string& path) {
  if (path.empty() || win32::NamesDeviceOrPipe(path)) return std::nullopt;
  const std::wstring wide = win32::WideFromAnsi(path);
  std::wstring long_path(MAX_PATH, L'\0');
  while (true) {
    const DWORD got =
        GetLongPathNameW(wide.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
    if (got == 0) return std::nullopt;
    if (got < long_path.size()) {
      long_path.resize(got);
      break;
    }
    long_path.resize(got);  // the size needed, with the final null
  }
  const std::size_t name = long_path.find_last_of(L"\\/");
  const std::wstring last = name == std::wstring::npos ? long_path : long_path.substr(name + 1);
  if (last.empty()) return std::nullopt;
  return win32::Utf8FromWide(last);
}

Result<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  std::wstring pattern = win32::WideFromAnsi(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Failure{"list", folder, LastSystemError()};
  std::vector<FolderEntry> entries;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry entry;
    entry.kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileFacts::Kind::kFolder
                                                                          : FileFacts::Kind::kFile;
    std::string exact = win32::Utf8FromWide(name);
    if (std::optional<std::string> ansi = win32::ExactAnsiOf(name)) {
      entry.name = Argument::Spelled(std::move(*ansi), std::move(exact));
    } else if (std::optional<std::string> short_name = win32::ExactAnsiOf(found.cAlternateFileName);
               short_name && !short_name->empty()) {
      entry.name = Argument::Spelled(std::move(*short_name), std::move(exact));
    } else {
      entry.name = Argument::Unspelled(win32::BestAnsiOf(name), std::move(exact));
    }
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  const DWORD last = GetLastError();
  FindClose(search);
  if (last != ERROR_NO_MORE_FILES) return Failure{"list", folder, {static_cast<long>(last), {}}};
  return entries;
}

}  // namespace platform
