// The text rules of a POSIX system: they follow the C library's locale
// (LC_CTYPE), which main sets from the environment before anything else.
#include <langinfo.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <optional>

#include "platform/text_rules.h"
#include "text/shown_line.h"
#include "text/text_ops.h"

namespace platform {
namespace {

// The folded character of each byte below 0x80.
using AsciiFolds = std::array<unsigned long, 0x80>;

// The folds of the bytes below 0x80 when each of them is on its own the
// character of that code in the locale's character set, as in every
// ASCII-based one; nullopt otherwise. Such bytes then need no decoding.
std::optional<AsciiFolds> FoldsOfAscii() {
  AsciiFolds folds{};
  for (unsigned b = 1; b < 0x80; ++b) {
    const char byte = static_cast<char>(b);
    std::mbstate_t state{};
    wchar_t wide = 0;
    if (std::mbrtowc(&wide, &byte, 1, &state) != 1 || static_cast<unsigned>(wide) != b)
      return std::nullopt;
    folds[b] = static_cast<unsigned char>(AsciiLower(byte));
  }
  return folds;
}

// A byte folded in a single-byte locale: ASCII by ASCII rules, others as
// the locale says.
int FoldByte(unsigned char byte) {
  if (byte < 0x80) return static_cast<unsigned char>(AsciiLower(static_cast<char>(byte)));
  return std::tolower(byte);
}

// Case-insensitive equality by the user's locale: characters, not bytes,
// where the locale is multibyte. Bytes that do not decode compare as bytes.
// ascii (from FoldsOfAscii, or nullptr) lets ASCII bytes skip the decoder,
// which is most of the cost of looking through a large template.
bool LocaleEqualsIgnoringCase(std::string_view a, std::string_view b, bool multibyte,
                              const AsciiFolds* ascii) {
  if (!multibyte) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (FoldByte(static_cast<unsigned char>(a[i])) != FoldByte(static_cast<unsigned char>(b[i])))
        return false;
    }
    return true;
  }
  struct Decoder {
    std::string_view text;
    std::size_t pos = 0;
    std::mbstate_t state{};
    const AsciiFolds* ascii;
    // The next character, folded; bytes that do not decode are offset past
    // every wide character so that they only ever equal the same byte.
    unsigned long Next() {
      wchar_t wide = 0;
      const unsigned char first = static_cast<unsigned char>(text[pos]);
      if (first < 0x80 && ascii && std::mbsinit(&state)) {
        ++pos;
        return (*ascii)[first];
      }
      std::size_t length = std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &state);
      if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
        state = std::mbstate_t{};
        return 0x110000ul + static_cast<unsigned char>(text[pos++]);
      }
      pos += length == 0 ? 1 : length;
      // wchar_t is signed on some systems and unsigned (UTF-16) on others.
      const auto code = static_cast<unsigned long>(static_cast<std::wint_t>(wide));
      if (code < 0x80) return static_cast<unsigned char>(AsciiLower(static_cast<char>(code)));
      return static_cast<unsigned long>(std::towlower(static_cast<std::wint_t>(wide)));
    }
  };
  // Most lines of a template differ from a directive's name in their first
  // character, an ASCII one: they are told apart before any decoding.
  if (ascii && !a.empty() && !b.empty()) {
    const unsigned char first_a = static_cast<unsigned char>(a[0]);
    const unsigned char first_b = static_cast<unsigned char>(b[0]);
    if (first_a < 0x80 && first_b < 0x80 && (*ascii)[first_a] != (*ascii)[first_b]) return false;
  }
  Decoder da{a, 0, {}, ascii}, db{b, 0, {}, ascii};
  while (da.pos < a.size() && db.pos < b.size())
    if (da.Next() != db.Next()) return false;
  return da.pos == a.size() && db.pos == b.size();
}

// Equality without regard to case by the locale's characters, not bytes,
// where the locale's character set is multibyte: ASCII letters by ASCII
// rules in every locale (as Windows' CompareStringA folds them: a Turkish
// locale, where I folds to a dotless i, must not keep an ASCII name in small
// letters from matching its capitals), other characters by towlower. Bytes
// that do not decode compare as bytes. Fixed for the locale current when
// called.
CaseInsensitiveEquals LocaleCaseInsensitiveEquals() {
  // The locale is set once, before this: its character size is too.
  const bool multibyte = MB_CUR_MAX > 1;
  std::shared_ptr<const AsciiFolds> ascii;
  if (multibyte) {
    if (const std::optional<AsciiFolds> folds = FoldsOfAscii())
      ascii = std::make_shared<const AsciiFolds>(*folds);
  }
  return [multibyte, ascii](std::string_view a, std::string_view b) {
    return LocaleEqualsIgnoringCase(a, b, multibyte, ascii.get());
  };
}

// The lead bytes of the locale's character set when it is a double-byte
// one: the bytes that begin an incomplete character on their own.
LeadBytes LocaleLeadBytes() {
  LeadBytes lead;
  if (MB_CUR_MAX != 2) return lead;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    std::mbstate_t state{};
    wchar_t wide;
    if (std::mbrtowc(&wide, &byte, 1, &state) == static_cast<std::size_t>(-2))
      lead.AddRange(static_cast<unsigned char>(b), static_cast<unsigned char>(b));
  }
  return lead;
}

// The control codes of the locale's character set beyond C0 and DEL: the
// ISO-8859 sets, TIS-620 and ASCII (the C locale) leave 0x80-0x9F to C1
// controls, and the EUC sets (GB2312 is EUC-CN) all of them but their two
// single shifts; UTF-8 has them as U+0080-U+009F; the other sets use those
// bytes for characters or parts of them (KOI8-R, GBK, Shift_JIS, Big5).
C1Controls LocaleC1Controls() {
  const char* set = nl_langinfo(CODESET);
  if (!set) return C1Controls::kNone;
  if (std::strcmp(set, "UTF-8") == 0) return C1Controls::kUtf8;
  if (std::strstr(set, "8859") || std::strcmp(set, "TIS-620") == 0 ||
      std::strcmp(set, "ANSI_X3.4-1968") == 0 || std::strcmp(set, "US-ASCII") == 0 ||
      std::strcmp(set, "ASCII") == 0)
    return C1Controls::kBytes;
  if (std::strncmp(set, "EUC-", 4) == 0 || std::strcmp(set, "GB2312") == 0) return C1Controls::kEuc;
  return C1Controls::kNone;
}

}  // namespace

TextRules SystemTextRules() {
  TextRules rules;
  rules.paths = kPosixPaths;
  rules.lead_bytes = LocaleLeadBytes();
  rules.equals_ignoring_case = LocaleCaseInsensitiveEquals();
  rules.c1_controls = LocaleC1Controls();
  // Standard error shows the locale's character set: the own words go
  // there in UTF-8 only where that is it.
  rules.diagnostics = rules.c1_controls == C1Controls::kUtf8 ? Spelling::kFull : Spelling::kPlain;
  return rules;
}

std::string Utf8OfExact(std::string_view exact) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string utf8;
  utf8.reserve(exact.size());
  for (std::size_t at = 0; at < exact.size();) {
    const std::size_t length = Utf8CharacterAt(exact, at);
    if (length > 0) {
      utf8.append(exact.substr(at, length));
      at += length;
    } else {
      const auto byte = static_cast<unsigned char>(exact[at++]);
      utf8 += "\\x";
      utf8 += kHex[byte >> 4];
      utf8 += kHex[byte & 15];
    }
  }
  return utf8;
}

std::string ExactOf(std::string_view bytes) { return std::string(bytes); }

}  // namespace platform
