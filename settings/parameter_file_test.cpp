#include "settings/parameter_file.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/fakes.h"

namespace {

const std::string kIni = "C:\\Tools\\Vidbinder.ini";
const std::string kDefaults =
    "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e\r\n"
    "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit\r\n";
constexpr char kAvc[] = "DGAVCIndex_Param";
constexpr char kMpeg2[] = "DGIndex_Param";

// The parameters the settings give the indexer whose key that is, with the
// parameter file as the fake holds it.
std::string Read(FakeSystem& fake, const char* key) {
  const std::string tool = std::string(key) == kAvc ? "DGAVCIndex.exe" : "DGIndex.exe";
  fake.files.files["C:\\Tools\\" + tool] = "exe";
  Settings settings(fake.system, {"C:\\Tools\\", "Vidbinder.exe"});
  const std::string parameters = settings.ForType("mkv").indexer->parameters;
  fake.files.written.erase(
      std::remove(fake.files.written.begin(), fake.files.written.end(), "C:\\Tools\\Vidbinder"),
      fake.files.written.end());  // the sample template
  return parameters;
}

constexpr char kBuiltInAvc[] = "-i \"%1\" -o \"%1.dga\" -a -e";
constexpr char kBuiltInMpeg2[] = "-OM=2 -IF=[%1] -OF=[%1] -exit";

TEST(ParameterFile, LookupByName) {
  // A blank beside the name, or bytes before it, make it a different name. An empty value is
  // found, but LoadSettings replaces it with the built-in parameters just as it does for a missing
  // line. In the last case y has no line break after it and still counts, because the file was
  // read whole.
  struct Case {
    std::string content;
    const char* key;
    std::string parameters;
  } cases[] = {
      {"dgindex_param=-OM=2 -IF=[%1] -OF=[%1]\r\n", kMpeg2, "-OM=2 -IF=[%1] -OF=[%1]"},
      {"DGIndex_Param =x\r\n", kMpeg2, kBuiltInMpeg2},
      {"DGAVCIndex_Param=\r\n", kAvc, kBuiltInAvc},
      {"other=1\r\n[section]\r\n", kAvc, kBuiltInAvc},
      {"\r\n", kAvc, kBuiltInAvc},
      {"\xEF\xBB\xBF"
       "DGAVCIndex_Param=x\r\n",
       kAvc, kBuiltInAvc},
      {"DGAVCIndex_Param=first\r\nDGAVCIndex_Param=second\r\n", kAvc, "first"},
      {" DGAVCIndex_Param=x\r\nDGAVCIndex_Param=y", kAvc, "y"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files[kIni] = c.content;
    EXPECT_EQ(Read(fake, c.key), c.parameters) << c.content;
    EXPECT_EQ(fake.files.files[kIni], c.content);  // never rewritten
    EXPECT_TRUE(fake.files.written.empty());
  }
}

TEST(ParameterFile, MissingOrEmptyFileIsCreatedWithTheDefaultLines) {
  for (bool exists : {false, true}) {
    FakeSystem fake;
    if (exists) fake.files.files[kIni] = "";
    EXPECT_EQ(Read(fake, kAvc), "-i \"%1\" -o \"%1.dga\" -a -e");
    EXPECT_EQ(fake.files.files[kIni], kDefaults);
  }
}

TEST(ParameterFile, FileWithContentIsNeverOverwrittenEvenWhenItYieldsNothing) {
  // An unreadable file gives no text and so is not taken for an empty one. The second content
  // needs its length of 6: without it the string would end at the first NUL and the file would be
  // an empty one, which is replaced.
  struct Case {
    const char* why;
    std::string content;
    bool unreadable;
  } cases[] = {
      {"held open elsewhere", "DGIndex_Param=mine\r\n", true},
      {"NUL first (a 16-bit encoding)", std::string("\0D\0G\0I", 6), false},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files[kIni] = c.content;
    if (c.unreadable) fake.files.unreadable.insert(kIni);
    EXPECT_EQ(Read(fake, kMpeg2), "-OM=2 -IF=[%1] -OF=[%1] -exit") << c.why;
    EXPECT_EQ(fake.files.files[kIni], c.content) << c.why;
    EXPECT_TRUE(fake.files.written.empty()) << c.why;
  }
}

// The file is missing when first looked for, so only_where_none must keep the write from replacing
// it. This run uses the built-in parameters, not theirs.
TEST(ParameterFile, AFileAnotherRunCreatedMeanwhileIsNotReplaced) {
  FakeSystem fake;
  fake.files.created_meanwhile[kIni] = "DGIndex_Param=theirs\r\n";
  EXPECT_EQ(Read(fake, kMpeg2), "-OM=2 -IF=[%1] -OF=[%1] -exit");
  EXPECT_EQ(fake.files.files[kIni], "DGIndex_Param=theirs\r\n");
  EXPECT_TRUE(fake.files.written.empty());
}

// A parameter file kept as a link to the user's own settings elsewhere
// stays a link: the file it leads to is what the program writes, or, where
// that cannot be written, nothing is, and the log says so.
TEST(ParameterFile, AFileKeptAsALinkStaysOneAndWhatItLeadsToIsWritten) {
  const std::string kTarget = "D:\\dots\\vidbinder.ini";
  const std::string kAdded = "ffmsindex_Param=\"%1\"\r\n";
  struct Case {
    const char* why;
    std::string before;  // what the link leads to holds
    bool through_another_link;
    bool unwritable;
    std::string after;
    std::vector<std::string> log;
  } cases[] = {
      {"a line added", "; mine\r\n", false, false, "; mine\r\n" + kAdded, {}},
      {"through a link to a link", "; mine\r\n", true, false, "; mine\r\n" + kAdded, {}},
      {"an empty file: the defaults and the line", "", false, false, kDefaults + kAdded, {}},
      {"what it leads to cannot be written",
       "; mine\r\n",
       false,
       true,
       "; mine\r\n",
       {"kann die Zeile ffmsindex_Param=\"%1\" nicht in D:\\dots\\vidbinder.ini eintragen: "
        "cannot be written"}},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files[kTarget] = c.before;
    const std::string middle = "C:\\Tools\\middle.ini";
    fake.files.links[kIni] = c.through_another_link ? middle : kTarget;
    if (c.through_another_link) fake.files.links[middle] = kTarget;
    if (c.unwritable) fake.files.unwritable.insert(kTarget);
    ParameterFile file(fake.system, kIni, kDefaults);
    EXPECT_EQ(file.ValueAddedWhereMissing("ffmsindex_Param", "\"%1\""), "\"%1\"") << c.why;
    EXPECT_EQ(fake.files.files[kTarget], c.after) << c.why;
    EXPECT_EQ(fake.files.links.count(kIni), 1u) << c.why << ": the link stays";
    EXPECT_EQ(fake.files.files.count(kIni), 0u) << c.why << ": no copy in its place";
    EXPECT_EQ(fake.log.lines, c.log) << c.why;
  }
}

TEST(ParameterFile, UnwritableFolderStillGivesTheDefaults) {
  FakeSystem fake;
  fake.files.unwritable.insert(kIni);
  EXPECT_EQ(Read(fake, kMpeg2), "-OM=2 -IF=[%1] -OF=[%1] -exit");
  EXPECT_EQ(fake.files.files.count(kIni), 0u);
}

}  // namespace
