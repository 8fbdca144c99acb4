// The thread's last error and the system's words for an error on Windows.
#include <windows.h>

#include <string>

#include "platform/code_page_win32.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// words with each insert that FormatMessage left as it stood ("%1", up to
// "%99", with a format such as "%1!s!" after it) replaced by subject.
std::wstring Filled(const std::wstring& words, const std::wstring& subject) {
  std::wstring filled;
  for (std::size_t at = 0; at < words.size();) {
    const bool digit = at + 1 < words.size() && words[at + 1] >= L'1' && words[at + 1] <= L'9';
    if (words[at] != L'%' || !digit) {
      filled += words[at++];
      continue;
    }
    at += 2;
    if (at < words.size() && words[at] >= L'0' && words[at] <= L'9') ++at;
    if (at < words.size() && words[at] == L'!') {
      const std::size_t end = words.find(L'!', at + 1);
      if (end != std::wstring::npos) at = end + 1;
    }
    filled += subject;
  }
  return filled;
}

}  // namespace

SystemError LastSystemError() { return {static_cast<long>(GetLastError()), {}}; }

std::string DescribeSystemError(const SystemError& error, std::string_view subject) {
  if (error.code == 0) return error.reason;
  // The system's words in the user's display language, in UTF-16 so that
  // no character of them is lost to the code page; where that language's
  // messages are not installed, in the language the system picks (0 alone
  // would try the regional format's language first). Its inserts ("%1")
  // have nothing to be filled from here: they are left as they are and
  // filled below.
  std::wstring words;
  for (const LANGID language : {GetThreadUILanguage(), LANGID{0}}) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.code), language, reinterpret_cast<wchar_t*>(&text), 0,
        nullptr);
    if (text != nullptr) {
      words.assign(text, length);
      LocalFree(text);
    }
    if (!words.empty()) break;
  }
  words = Filled(words, subject.empty() ? L"die Datei" : win32::WideFromUtf8(subject));
  // "The system cannot find the file specified.\r\n": the words go into a
  // sentence of the caller's.
  while (!words.empty() && (words.back() == L'.' || words.back() == L' ' || words.back() == L'\r' ||
                            words.back() == L'\n'))
    words.pop_back();
  if (words.empty()) return "Fehler " + std::to_string(static_cast<unsigned long>(error.code));
  return win32::Utf8FromWide(words);
}

// Windows ends no process by a signal.
std::string DescribeSignal(long) { return std::string(); }

// A Windows program is run by its extension, not by a permission the user
// sets.
bool IsNotExecutable(const SystemError&) { return false; }

}  // namespace platform
