// The text rules of Windows: its path syntax, the lead bytes of the ANSI
// code page and the user's locale's case folding.
#include <windows.h>

#include <climits>
#include <string_view>

#include "platform/code_page_win32.h"
#include "platform/text_rules.h"

namespace platform {
namespace {

// The lead bytes of the ANSI code page when the system uses a double-byte
// one; no ranges otherwise.
LeadBytes AnsiLeadBytes() {
  LeadBytes lead;
  if (GetSystemMetrics(SM_DBCSENABLED) == 0) return lead;
  CPINFO info;
  if (!GetCPInfo(CP_ACP, &info)) return lead;
  // At most six ranges, as pairs of first and last byte, ended by a 0 pair.
  for (int i = 0; i + 1 < MAX_LEADBYTES; i += 2) {
    if (info.LeadByte[i] == 0 && info.LeadByte[i + 1] == 0) break;
    lead.AddRange(info.LeadByte[i], info.LeadByte[i + 1]);
  }
  return lead;
}

// Equality without regard to case as the user's locale defines it.
bool LocaleEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

// Whether the ANSI code page spells every character of text (UTF-8) as
// itself: a debug-output viewer reads the debug output in it.
bool CodePageSpells(std::string_view text) {
  // UTF-8 as the code page spells everything, and takes no default
  // character to say that it did.
  if (GetACP() == CP_UTF8) return true;
  const std::wstring wide = win32::WideFromUtf8(text);
  BOOL used_default = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          nullptr, 0, nullptr, &used_default);
  return length > 0 && !used_default;
}

}  // namespace

TextRules SystemTextRules() {
  TextRules rules;
  rules.paths = kWindowsPaths;
  rules.lead_bytes = AnsiLeadBytes();
  rules.equals_ignoring_case = LocaleEqualsIgnoringCase;
  rules.diagnostics = CodePageSpells(kOwnLetters) ? Spelling::kFull : Spelling::kPlain;
  return rules;
}

std::string ExactOf(std::string_view bytes) {
  return win32::Utf8FromWide(win32::WideFromAnsi(bytes));
}

std::string Utf8OfExact(std::string_view exact) { return std::string(exact); }

}  // namespace platform
