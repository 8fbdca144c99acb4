// Text between the ANSI code page and UTF-16, paths spelled by short names,
// and this program's own file's names on Windows.
#include "platform/code_page_win32.h"

#include <climits>
#include <stdexcept>

namespace platform::win32 {

namespace {

// bytes of code_page as UTF-16; what does not decode is replaced.
std::wstring WideFrom(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (bytes.size() > INT_MAX) throw std::length_error("Text zu lang zum Umwandeln");
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring WideFromAnsi(std::string_view bytes) { return WideFrom(CP_ACP, bytes); }

std::wstring WideFromUtf8(std::string_view bytes) { return WideFrom(CP_UTF8, bytes); }

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) throw std::length_error("Text zu lang zum Umwandeln");
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::optional<std::string> ExactAnsiOf(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  // Code page 65001 takes neither flags nor the default-character report;
  // the round trip below still catches what it cannot hold.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* const report = utf8 ? nullptr : &used_default;
  const int length =
      WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, nullptr, report);
  if (length <= 0 || used_default) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text.data(), size, bytes.data(), length, nullptr,
                          report) != length ||
      used_default)
    return std::nullopt;
  if (WideFromAnsi(bytes) != text) return std::nullopt;
  return bytes;
}

// Whether path names a device or a pipe rather than a file on a disk, told
// from the path alone, so that such a thing is never opened: DOS device
// names anywhere (NUL, C:\v\CON), which GetFullPathNameW turns into
// \\.\NAME, and anything else in the \\.\ and \\?\ namespaces but paths
// on a drive, a share or a volume (\\?\C:\v, \\?\UNC\host\share,
// \\?\Volume{...}\v).
bool NamesDeviceOrPipe(const std::string& path) {
  const std::wstring full = FullPathOf(WideFromAnsi(path)).value_or(std::wstring());
  // Whether the part of the path from at on starts with prefix, ignoring case.
  auto has_at = [&full](std::size_t at, std::wstring_view prefix) {
    return full.size() >= at + prefix.size() &&
           CompareStringOrdinal(full.data() + at, static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
  };
  if (!has_at(0, L"\\\\.\\") && !has_at(0, L"\\\\?\\")) return false;
  const wchar_t drive = full.size() >= 7 ? full[4] : L'\0';
  const bool on_drive = ((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) &&
                        full[5] == L':' && (full[6] == L'\\' || full[6] == L'/');
  return !on_drive && !has_at(4, L"UNC\\") && !has_at(4, L"Volume{");
}

std::wstring WrittenOutBeyondTheCodePage(std::wstring_view text) {
  std::wstring written;
  written.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // One character: a surrogate pair whole, so that it is spelled (or not)
    // as one.
    const bool pair =
        i + 1 < text.size() && IS_HIGH_SURROGATE(text[i]) && IS_LOW_SURROGATE(text[i + 1]);
    const std::wstring_view character = text.substr(i, pair ? 2 : 1);
    i += character.size();
    if (character[0] < 0x80 || ExactAnsiOf(character)) {
      written += character;
      continue;
    }
    const unsigned long code =
        pair ? 0x10000 + ((static_cast<unsigned long>(character[0]) - 0xD800) << 10) +
                   (static_cast<unsigned long>(character[1]) - 0xDC00)
             : character[0];
    const int digits = pair ? 8 : 4;
    written += pair ? L"\\U" : L"\\u";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      written += L"0123456789abcdef"[(code >> shift) & 0xF];
  }
  return written;
}

std::string BestAnsiOf(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(length), '\0');
  const int got =
      WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return bytes;
}

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The short path of path, "" when it has none.
std::wstring ShortPathOf(const std::wstring& path) {
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring short_path(size, L'\0');
  const DWORD got = GetShortPathNameW(path.c_str(), short_path.data(), size);
  if (got == 0 || got >= size) return std::wstring();
  short_path.resize(got);
  return short_path;
}

}  // namespace

std::optional<std::string> AnsiPathOf(std::wstring_view path) {
  std::string spelled;
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::optional<std::string> name = ExactAnsiOf(path.substr(start, end - start));
    if (!name) {
      // The short name of this one name: the last name of the short form of
      // the path up to it. Names before it keep their long spelling.
      const std::wstring short_path = ShortPathOf(std::wstring(path.substr(0, end)));
      std::size_t last = short_path.size();
      while (last > 0 && !IsSeparator(short_path[last - 1])) --last;
      if (last == short_path.size()) return std::nullopt;
      name = ExactAnsiOf(std::wstring_view(short_path).substr(last));
      if (!name) return std::nullopt;
    }
    spelled += *name;
    if (end == path.size()) return spelled;
    spelled += static_cast<char>(path[end]);  // a separator, one byte in every code page
    start = end + 1;
  }
}

std::optional<std::wstring> FullPathOf(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return std::nullopt;
  full.resize(got);
  return full;
}

std::optional<std::wstring> WideEnvironmentVariable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD got = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (got == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (got < value.size()) {
      value.resize(got);
      return value;
    }
    value.resize(got);  // the size needed, with the final null
  }
}

std::optional<std::string> OwnModuleFileName(DWORD first_buffer_size) {
  // Far beyond the longest path Windows allows, even at two bytes a character.
  constexpr std::size_t kLargestBuffer = 1 << 20;
  std::string path(first_buffer_size > 0 ? first_buffer_size : 1, '\0');
  while (true) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD got = GetModuleFileNameA(nullptr, path.data(), size);
    if (got == 0) return std::nullopt;
    // A cut path fills the buffer, or stops one byte short of its end where
    // a double-byte character would not have fitted whole (as Wine does,
    // without saying so). Only a path that ends further from the end of the
    // buffer is known to be whole.
    if (got + 2 < size) {
      path.resize(got);
      return path;
    }
    if (path.size() >= kLargestBuffer) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

std::optional<std::wstring> OwnModuleFileNameWide() {
  // A module's path has at most 32767 UTF-16 code units.
  std::wstring path(32 * 1024, L'\0');
  const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (got == 0 || got >= path.size()) return std::nullopt;
  path.resize(got);
  return path;
}

}  // namespace platform::win32
