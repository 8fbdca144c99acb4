// Arguments and paths made full on POSIX systems.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/process_context.h"
#include "tests/posix/scratch_folder.h"
#include "tests/support/file_bytes.h"
#include "text/text_ops.h"

namespace {

namespace fs = std::filesystem;

using Expected = std::vector<std::optional<std::string>>;

// Each argument main got, made full as a relative video path is.
Expected FullPathsOf(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  Expected got;
  for (const platform::Argument& argument :
       platform::ProgramArguments(static_cast<int>(argv.size()), pointers.data())) {
    EXPECT_TRUE(argument.spelled);
    got.push_back(IsFullPath(argument.bytes, kPosixPaths) ? argument.bytes
                                                          : platform::FullPathOf(argument.bytes));
  }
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
  test_files::WriteBytes(dir_ + "deep/clip.mkv", "video");
  fs::current_path(dir_);
  EXPECT_EQ(FullPathsOf({"vidbinder", "", "clip.mkv", "./a b/../c.mkv", "link/../clip.mkv",
                         "/abs//x/../y.mkv", "sub/", "\xE4.mkv"}),
            Expected({dir_ + "clip.mkv", dir_ + "./a b/../c.mkv", dir_ + "link/../clip.mkv",
                      "/abs//x/../y.mkv", dir_ + "sub/", dir_ + "\xE4.mkv"}));
  EXPECT_TRUE(fs::exists(dir_ + "link/../clip.mkv"));

  fs::current_path("/");
  EXPECT_EQ(FullPathsOf({"vidbinder", "clip.mkv"}), Expected({"/clip.mkv"}));
}

TEST_F(ArgumentsTest, WithoutACurrentDirectoryARelativePathCannotBeMadeFull) {
  fs::create_directory(dir_ + "gone");
  fs::current_path(dir_ + "gone");
  fs::remove(dir_ + "gone");
  EXPECT_EQ(FullPathsOf({"vidbinder", "clip.mkv", "/v/clip.mkv"}),
            Expected({std::nullopt, "/v/clip.mkv"}));
  EXPECT_EQ(platform::CurrentFolder(), std::nullopt);
}

// The program's own path is the file that holds its code: here, this test
// program, which the kernel also names in /proc/self/exe.
TEST(OwnProgramPath, IsTheFileThatHoldsTheCode) {
  const std::string own = platform::OwnProgramPath().value_or("");
  EXPECT_EQ(own, fs::read_symlink("/proc/self/exe").string());
}

}  // namespace

namespace {

TEST(PosixEnvironment, APathFromTheEnvironmentKeepsItsBytes) {
  setenv("PLATFORM_TEST_PATH", "/home/F\xFC/st\xC3\xA4te", 1);
  const std::optional<platform::ExactPath> path = platform::EnvironmentPath("PLATFORM_TEST_PATH");
  unsetenv("PLATFORM_TEST_PATH");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->text, "/home/F\xFC/st\xC3\xA4te");
  EXPECT_FALSE(platform::EnvironmentPath("PLATFORM_TEST_PATH"));
  EXPECT_EQ(platform::ProcessId(), static_cast<unsigned long>(getpid()));
}

}  // namespace
