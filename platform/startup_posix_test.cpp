// Tests of the POSIX start-up: the state the program puts right before it
// runs, the program's arguments, and the text rules (the locale's
// case-insensitive comparison).
#include "platform/startup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/posix/scratch_folder.h"

namespace {

// The disposition of a signal in this process.
void (*HandlerOf(int signal_number))(int) {
  struct sigaction action {};
  // A null new action makes sigaction only report the current one.
  sigaction(signal_number, nullptr, &action);
  return action.sa_handler;
}

// Whether fd is open on /dev/null.
bool IsOnDevNull(int fd) {
  struct stat on_fd, null;
  // The device number identifies /dev/null; it has a meaning only for device files, hence the
  // check for a character device.
  return fstat(fd, &on_fd) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(on_fd.st_mode) &&
         on_fd.st_rdev == null.st_rdev;
}

TEST(PreparePosixProcess, PutsRightWhatTheStartingProcessLeft) {
  // In a child: it closes its standard descriptors and changes its signals.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGCHLD, SIG_IGN);  // would make every wait for a tool fail
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    close(0);
    close(1);
    close(2);
    PreparePosixProcess();
    // One bit for each check: all of them together make 127, which fits the eight bits an exit
    // status carries.
    int failures = 0;
    for (int fd = 0; fd <= 2; ++fd)
      if (!IsOnDevNull(fd)) failures |= 1 << fd;
    if (HandlerOf(SIGCHLD) != SIG_DFL) failures |= 8;
    if (HandlerOf(SIGPIPE) != SIG_IGN) failures |= 16;
    if (HandlerOf(SIGXFSZ) != SIG_IGN) failures |= 32;
    // Tries the SIGCHLD reset in earnest: were the signal still ignored, the system would reap the
    // grandchild itself and waitpid would fail.
    const pid_t grandchild = fork();
    if (grandchild == 0) _exit(7);
    int status = 0;
    if (waitpid(grandchild, &status, 0) != grandchild || WEXITSTATUS(status) != 7) failures |= 64;
    // The exit status is the child's only report, its standard error being on /dev/null by now.
    // _exit skips the exit handlers and stream buffers copied from the test program.
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1-4 fds 0-2, 8 SIGCHLD, 16 SIGPIPE, 32 SIGXFSZ, "
                                       "64 wait";
}

TEST(PreparePosixProcess, LeavesOpenDescriptorsAlone) {
  int before[3];
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info;
    ASSERT_EQ(fstat(fd, &info), 0);
    // Inode numbers may be cut to int here; the child cuts its own the same way, so equal files
    // still compare equal.
    before[fd] = static_cast<int>(info.st_ino);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PreparePosixProcess();
    int failures = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat info;
      if (fstat(fd, &info) != 0 || static_cast<int>(info.st_ino) != before[fd]) failures |= 1 << fd;
    }
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// In "\xC4x" the first byte does not decode and counts as 0x1100C4 on both sides, then x and X
// fold alike. A lone "\xC3" counts as 0x1100C3, which no decoded character can equal.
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
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(std::setlocale(LC_ALL, c.locale)) << c.locale;
    // Built anew for each case, after setlocale: the rules keep the character size and ASCII folds
    // of the locale they were made in.
    const TextRules rules = SystemTextRules();
    const std::string why = std::string(c.locale) + ": " + c.a + " | " + c.b;
    EXPECT_EQ(rules.equals_ignoring_case(c.a, c.b), c.equal) << why;
    // Swapped as well, since the answer must not depend on which side runs out first or fails to
    // decode.
    EXPECT_EQ(rules.equals_ignoring_case(c.b, c.a), c.equal) << why;
    // Lead bytes are gathered only where a character takes at most two bytes; C has one and
    // C.UTF-8 more than two.
    EXPECT_TRUE(rules.lead_bytes.empty()) << "no double-byte code page in " << c.locale;
  }
  std::setlocale(LC_ALL, "C");
}

namespace fs = std::filesystem;

using Expected = std::vector<std::pair<std::string, bool>>;  // bytes, exact

// Runs the words through PosixStartup as main would get them, the program's name first. argv is a
// copy, so its strings are writable and outlive the pointers into them.
Expected ArgumentsOf(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  // Ends the array as main's argv does; argc does not count it.
  pointers.push_back(nullptr);
  Expected got;
  // The Startup object may be gone before the loop body runs; the vector is returned by value and
  // stays.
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
    // Leaves the scratch folder before deleting it, so the next test starts in a directory that
    // exists.
    fs::current_path(saved_cwd_);
    // With an error code, a failed clean-up does not throw.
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
  // Seven words follow the program's name but six results come back, the empty one being dropped.
  // The match needs dir_ spelled as getcwd names it, without links.
  EXPECT_EQ(ArgumentsOf({"vidbinder", "", "clip.mkv", "./a b/../c.mkv", "link/../clip.mkv",
                         "/abs//x/../y.mkv", "sub/", "\xE4.mkv"}),
            Expected({{dir_ + "clip.mkv", true},
                      {dir_ + "./a b/../c.mkv", true},
                      {dir_ + "link/../clip.mkv", true},
                      {"/abs//x/../y.mkv", true},
                      {dir_ + "sub/", true},
                      {dir_ + "\xE4.mkv", true}}));
  // The system follows link to deep/inner before it takes "..", and so finds deep/clip.mkv; there
  // is no clip.mkv in dir_ itself.
  EXPECT_TRUE(fs::exists(dir_ + "link/../clip.mkv"));

  // The root already ends in a slash, so none is added: "/clip.mkv", not "//clip.mkv".
  fs::current_path("/");
  EXPECT_EQ(ArgumentsOf({"vidbinder", "clip.mkv"}), Expected({{"/clip.mkv", true}}));
}

TEST_F(ArgumentsTest, WithoutACurrentDirectoryARelativePathIsNotExact) {
  fs::create_directory(dir_ + "gone");
  fs::current_path(dir_ + "gone");
  // The process stays in the removed folder, where getcwd fails. The relative argument then comes
  // back as given and marked not exact; the absolute one never needs the directory.
  fs::remove(dir_ + "gone");
  EXPECT_EQ(ArgumentsOf({"vidbinder", "clip.mkv", "/v/clip.mkv"}),
            Expected({{"clip.mkv", false}, {"/v/clip.mkv", true}}));
}

}  // namespace
