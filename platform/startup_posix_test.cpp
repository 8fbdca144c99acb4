// Tests of the POSIX start-up: the program's arguments, and the text rules
// (the locale's case-insensitive comparison).
#include "platform/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/posix/scratch_folder.h"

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
      {"C.UTF-8", "\xC3\xA4", "a", false},
      {"C.UTF-8", "Stra\xC3\x9F" "e", "STRASSE", false},  // no expansion of ß
      {"C.UTF-8", "\xC4x", "\xC4X", true},                 // not UTF-8: compared as bytes
      {"C.UTF-8", "\xC4", "\xE4", false},
      {"C.UTF-8", "\xC3", "\xC3\x84", false},              // a cut-off character
      {"C", "\xC3\x84", "\xC3\xA4", false},                // bytes: only ASCII letters fold
      {"C", "DGIndex_Param", "dgindex_param", true},
      {"C", "", "", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(std::setlocale(LC_ALL, c.locale)) << c.locale;
    const TextRules rules = SystemTextRules();
    const std::string why = std::string(c.locale) + ": " + c.a + " | " + c.b;
    EXPECT_EQ(rules.equals_ignoring_case(c.a, c.b), c.equal) << why;
    EXPECT_EQ(rules.equals_ignoring_case(c.b, c.a), c.equal) << why;
    EXPECT_TRUE(rules.lead_bytes.empty()) << "no double-byte code page in " << c.locale;
  }
  std::setlocale(LC_ALL, "C");
}

namespace fs = std::filesystem;

using Expected = std::vector<std::pair<std::string, bool>>;  // bytes, exact

Expected ArgumentsOf(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  Expected got;
  for (const ProgramArgument& argument :
       PosixStartup(static_cast<int>(argv.size()), pointers.data())->Arguments())
    got.emplace_back(argument.bytes, argument.exact);
  return got;
}

class ArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    dir_ = posix_test::MakeScratchFolder("vidbinder-startup");
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path saved_cwd_;
  std::string dir_;  // ends in "/"
};

TEST_F(ArgumentsTest, RelativePathsAreJoinedToTheCurrentDirectoryByteForByte) {
  // link/.. is the folder above where link points, not dir_: folding ".."
  // away or resolving the link would name another file.
  fs::create_directories(dir_ + "deep/inner");
  fs::create_directory_symlink(dir_ + "deep/inner", dir_ + "link");
  std::ofstream(dir_ + "deep/clip.mkv") << "video";
  fs::current_path(dir_);
  EXPECT_EQ(ArgumentsOf({"vidbinder", "", "clip.mkv", "./a b/../c.mkv", "link/../clip.mkv",
                         "/abs//x/../y.mkv", "sub/", "\xE4.mkv"}),
            Expected({{dir_ + "clip.mkv", true},
                      {dir_ + "./a b/../c.mkv", true},
                      {dir_ + "link/../clip.mkv", true},
                      {"/abs//x/../y.mkv", true},
                      {dir_ + "sub/", true},
                      {dir_ + "\xE4.mkv", true}}));
  EXPECT_TRUE(fs::exists(dir_ + "link/../clip.mkv"));

  fs::current_path("/");
  EXPECT_EQ(ArgumentsOf({"vidbinder", "clip.mkv"}), Expected({{"/clip.mkv", true}}));
}

TEST_F(ArgumentsTest, WithoutACurrentDirectoryARelativePathIsNotExact) {
  fs::create_directory(dir_ + "gone");
  fs::current_path(dir_ + "gone");
  fs::remove(dir_ + "gone");
  EXPECT_EQ(ArgumentsOf({"vidbinder", "clip.mkv", "/v/clip.mkv"}),
            Expected({{"clip.mkv", false}, {"/v/clip.mkv", true}}));
}

}  // namespace
