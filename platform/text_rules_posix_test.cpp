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

}  // namespace
