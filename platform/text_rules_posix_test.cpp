// The text rules a POSIX system gives: the locale's case-insensitive
// comparison, with ASCII letters folded by ASCII rules in every locale.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/text_rules.h"

namespace {

TEST(SystemTextRules, CaseIsIgnoredAsTheUserLocaleSays) {
  struct Case {
    const char* locale;
    std::string a, b;
    bool equal;
  } cases[] = {
      {"C.UTF-8", "\xC3\x84", "\xC3\xA4", true},  // Ä, ä: characters, not bytes
      {"C.UTF-8", "makeAVIS", "MAKEavis", true},
      {"C.UTF-8", "makeAVIS", "makeAVIS ", false},
      {"C.UTF-8", "DirectShowSource(\"%1\")", "makeAVIS", false},
      {"C.UTF-8", "\xC3\xA4", "a", false},
      {"C.UTF-8",
       "Stra\xC3\x9F"
       "e",
       "STRASSE", false},                   // no expansion of ß
      {"C.UTF-8", "\xC4x", "\xC4X", true},  // not UTF-8: compared as bytes
      {"C.UTF-8", "\xC4", "\xE4", false},
      {"C.UTF-8", "\xC3", "\xC3\x84", false},  // a cut-off character
      {"C", "\xC3\x84", "\xC3\xA4", false},    // bytes: only ASCII letters fold
      {"C", "DGIndex_Param", "dgindex_param", true},
      {"C", "", "", true},
      // Turkish folds I to a dotless i and i to a dotted I; ASCII names
      // must still match, as CompareStringA matches them on Windows.
      {"tr_TR.UTF-8", "makeAVIS", "makeavis", true},
      {"tr_TR.UTF-8", "DGAVCIndex_Param", "dgavcindex_param", true},
      {"tr_TR.UTF-8", "I", "\xC4\xB1", false},  // I and the dotless i are not ASCII twins
      {"tr_TR.ISO-8859-9", "makeAVIS", "makeavis", true},
      {"tr_TR.ISO-8859-9", "DGIndex_Param", "dgindex_param", true},
  };
  for (const Case& c : cases) {
    if (!std::setlocale(LC_ALL, c.locale)) {
      ADD_FAILURE() << c.locale << " is not installed (test.sh generates it)";
      continue;
    }
    const TextRules rules = platform::SystemTextRules();
    const std::string why = std::string(c.locale) + ": " + c.a + " | " + c.b;
    EXPECT_EQ(rules.equals_ignoring_case(c.a, c.b), c.equal) << why;
    EXPECT_EQ(rules.equals_ignoring_case(c.b, c.a), c.equal) << why;
    EXPECT_TRUE(rules.lead_bytes.empty()) << "no double-byte code page in " << c.locale;
  }
  std::setlocale(LC_ALL, "C");
}

TEST(SystemTextRules, TheLocalesCharacterSetSaysWhichBytesAreControls) {
  struct Case {
    const char* locale;
    C1Controls c1;
  } const cases[] = {
      {"C.UTF-8", C1Controls::kUtf8},           {"tr_TR.UTF-8", C1Controls::kUtf8},
      {"tr_TR.ISO-8859-9", C1Controls::kBytes}, {"C", C1Controls::kBytes},
      {"zh_CN.GBK", C1Controls::kNone},  // 0x81-0x9F begin characters there
      {"ja_JP.EUC-JP", C1Controls::kEuc},       {"th_TH.TIS-620", C1Controls::kBytes},
  };
  for (const Case& c : cases) {
    if (!std::setlocale(LC_ALL, c.locale)) {
      ADD_FAILURE() << c.locale << " is not installed (test.sh generates it)";
      continue;
    }
    EXPECT_EQ(platform::SystemTextRules().c1_controls, c.c1) << c.locale;
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace

namespace {

// Names are bytes: those that are UTF-8 reach the log as they are, any
// other byte as "\xNN", so that a log reader never meets invalid UTF-8.
TEST(Utf8OfExact, ValidUtf8StaysAndEveryOtherByteIsSpelledOut) {
  struct Case {
    std::string bytes, utf8;
  } const cases[] = {
      {"/v/clip.mkv", "/v/clip.mkv"},
      {"", ""},
      {"F\xC3\xBC \xE8\xA1\xA8 \xF0\x9F\x8E\xAC", "F\xC3\xBC \xE8\xA1\xA8 \xF0\x9F\x8E\xAC"},
      {"F\xFC.mkv", "F\\xfc.mkv"},                                       // Latin-1
      {"\x95\x5C.mkv", "\\x95\\.mkv"},                                   // code page 932
      {"\xC3", "\\xc3"},                                                 // cut off at the end
      {"\xC3(", "\\xc3("},                                               // cut off by ASCII
      {"\xC0\xAF", "\\xc0\\xaf"},                                        // overlong "/"
      {"\xE0\x80\xAF", "\\xe0\\x80\\xaf"},                               // overlong
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                               // a surrogate
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                      // beyond U+10FFFF
      {"\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},  // the largest
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // control bytes are the log's
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Utf8OfExact(c.bytes), c.utf8) << c.utf8;
}

}  // namespace
