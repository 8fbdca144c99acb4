#include "settings/template_file.h"

#include <gtest/gtest.h>

#include "tests/fakes.h"

namespace {

const std::string kTxt = "C:\\Tools\\Vidbinder.txt";

std::optional<TemplateFile> Load(FakeSystem& fake) {
  return LoadTemplateFile(fake.system, kTxt, {"makeAVIS", "makeAVIS.exe"});
}

// The script the template gives for value.
std::string ScriptOf(const TemplateFile& file, std::string_view value) {
  std::string script;
  file.script.PutFilled(value, LeadBytes(), [&script](std::string_view piece) {
    script += piece;
    return true;
  });
  return script;
}

TEST(TemplateFile, DirectiveChoosesTheAviWrapper) {
  struct Case {
    std::string content;
    std::string script;
    std::string avi_wrapper;
  } cases[] = {
      {"A(\"%1\")\r\nmakeAVIS\r\n", "A(\"C:\\v\\a.mpg\")\r\n", "makeAVIS.exe"},
      {"MAKEAVIS\nA", "A\r\n", "makeAVIS.exe"},
      {"makeAVIS=C:\\Tools\\other.exe\nA", "A\r\n", "C:\\Tools\\other.exe"},
      {"makeAVIS=\nA", "A\r\n", ""},
      {"makeAVIS=x.exe\nmakeAVIS\nA", "makeAVIS=x.exe\r\nA\r\n", "makeAVIS.exe"},
      {"makeAVIS \nA", "makeAVIS \r\nA\r\n", ""},
      {"A", "A\r\n", ""},
      {"makeAVIS\nmakeAVIS", "makeAVIS\r\n", "makeAVIS.exe"},  // only the first goes
      {"#AVCSource(\"%1.dga\")\nmakeAVIS", "#AVCSource(\"C:\\v\\a.mpg.dga\")\r\n", "makeAVIS.exe"},
      {"A\nmakeAVIS=x.exe\nB%1", "A\r\nBC:\\v\\a.mpg\r\n", "x.exe"},
      {"makeAVIS=x.exe\nA\nmakeAVIS\nB", "makeAVIS=x.exe\r\nA\r\nB\r\n", "makeAVIS.exe"},
  };
  // Each also with CR LF breaks, and with a last one: a file that is its own
  // joined text is handed on as it is read, the directive line cut out.
  const auto with_cr_lf = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
      out += c;
    }
    return out;
  };
  for (const Case& c : cases) {
    const std::string ended = c.content.back() == '\n' ? c.content : c.content + "\n";
    for (const std::string& content : {c.content, with_cr_lf(c.content), with_cr_lf(ended)}) {
      FakeSystem fake;
      fake.files.files[kTxt] = content;
      const std::optional<TemplateFile> loaded = Load(fake);
      ASSERT_TRUE(loaded) << content;
      EXPECT_EQ(ScriptOf(*loaded, "C:\\v\\a.mpg"), c.script) << content;
      EXPECT_EQ(loaded->avi_wrapper, c.avi_wrapper) << content;
      EXPECT_TRUE(fake.files.written.empty());
    }
  }
}

// The template is read once: every script comes from the text read then,
// so the directive found there is the line left out, whatever the file
// holds by the time a script is written.
TEST(TemplateFile, EveryScriptComesFromTheTextReadOnce) {
  FakeSystem fake;
  fake.files.files[kTxt] = "A(\"%1\")\r\nmakeAVIS=x.exe\r\nB\r\n";
  const std::optional<TemplateFile> loaded = Load(fake);
  ASSERT_TRUE(loaded);
  fake.files.files[kTxt] = "makeAVIS=y.exe\r\nC\r\nD\r\n";
  EXPECT_EQ(ScriptOf(*loaded, "v"), "A(\"v\")\r\nB\r\n");
  EXPECT_EQ(ScriptOf(*loaded, "w"), "A(\"w\")\r\nB\r\n");
  EXPECT_EQ(loaded->avi_wrapper, "x.exe");
}

TEST(TemplateFile, SuppliesNothingWhenItYieldsNoLine) {
  struct Case {
    const char* why;
    bool exists;
    std::string content;
    bool unreadable;
  } cases[] = {
      {"missing", false, "", false},
      {"0 bytes", true, "", false},
      {"NUL first", true, std::string("\0x", 2), false},
      {"unreadable", true, "A\r\n", true},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    if (c.exists) fake.files.files[kTxt] = c.content;
    if (c.unreadable) fake.files.unreadable.insert(kTxt);
    EXPECT_FALSE(Load(fake).has_value()) << c.why;
    EXPECT_TRUE(fake.files.written.empty()) << c.why;
  }
}

}  // namespace
