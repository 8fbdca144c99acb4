// The Win32 text rules on the real system. The answers depend on the ANSI
// code page; the tests run once under code page 1252 and once under the
// double-byte code page 932.
#include "platform/text_rules.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/text_fixtures.h"
#include "text/command_line.h"
#include "text/text_ops.h"

namespace {

using platform::SystemTextRules;
using Words = std::vector<std::string>;

TEST(Win32TextRules, WindowsPathsAndTheLocalesCaseFolding) {
  const TextRules rules = SystemTextRules();
  EXPECT_EQ(rules.paths.directory_separator, '\\');
  EXPECT_EQ(rules.paths.name_stops, kWindowsPaths.name_stops);
  const bool western = GetACP() != 932;
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"wrapper", "WRAPPER", true},
      {"Index_Param", "index_param", true},
      {"wrapper", "wrapper ", false},
      {"wrapper", "wrappe", false},
      {"", "", true},
      {"a", "", false},
      // Beyond ASCII the locale decides: a-umlaut in code page 1252.
      {western ? "\xe4" : "\x82\x81", western ? "\xc4" : "\x82\x60", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules.equals_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// The double-byte rules of the text operations with the lead bytes the
// system reports: in effect under code page 932, plain byte searches under
// code page 1252.
TEST(Win32TextRules, LeadBytesOfTheCodePageDriveTheTextSearches) {
  const LeadBytes lead = SystemTextRules().lead_bytes;
  const bool shift_jis = GetACP() == 932;
  const LeadBytes expected = shift_jis ? ShiftJisLeadBytes() : LeadBytes();
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(lead.IsLead(static_cast<char>(b)), expected.IsLead(static_cast<char>(b))) << b;

  EXPECT_EQ(FillPlaceholder("\x81%1", "V", lead), shift_jis ? "\x81%1" : "\x81V");
  EXPECT_EQ(FillPlaceholder("\x81\x81%1", "V", lead), "\x81\x81V");
  EXPECT_EQ(ExtensionOf("C:\\v\\a.b\x95\\", kWindowsPaths, lead), shift_jis ? ".b\x95\\" : "");
  EXPECT_EQ(WithoutExtension("C:\\v\\\x95\\.mkv", kWindowsPaths, lead), "C:\\v\\\x95\\");
  EXPECT_EQ(ExtensionOf("C:\\v\\ab\x81.x", kWindowsPaths, lead), shift_jis ? "" : ".x");
  EXPECT_EQ(ProgramArgumentsOf<char>("p a\x81 b", lead),
            shift_jis ? Words{"a\x81 b"} : Words({"a\x81", "b"}));
}

}  // namespace
