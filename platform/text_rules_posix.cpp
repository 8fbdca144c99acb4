// The text rules of a POSIX system: they follow the C locale's LC_CTYPE,
// which main sets from the environment before anything else.
#include <langinfo.h>

#include <cstring>

#include "platform/text_rules.h"
#include "text/control_bytes.h"
#include "text/locale_text.h"

namespace platform {
namespace {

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
  return rules;
}

std::string Utf8Of(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharacterAt(text, at);
    if (length > 0) {
      utf8.append(text.substr(at, length));
      at += length;
    } else {
      const auto byte = static_cast<unsigned char>(text[at++]);
      utf8 += "\\x";
      utf8 += kHex[byte >> 4];
      utf8 += kHex[byte & 15];
    }
  }
  return utf8;
}

std::string ExactSpellingOf(std::string_view text) { return std::string(text); }

std::string Utf8OfExactSpelling(std::string_view exact) { return Utf8Of(exact); }

}  // namespace platform
