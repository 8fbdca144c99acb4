// The POSIX file operations against the real system's files: links, pipes,
// devices and writes that fail midway.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/fakes.h"
#include "tests/posix/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
 protected:
  ~PosixFiles() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool IsPlainFile(const std::string& name) {
    struct stat info;
    return lstat((dir_ + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  const std::string dir_ = posix_test::MakeScratchFolder("vidbinder-files");
  RealFileSystem files_;
};

TEST_F(PosixFiles, WriteReplacesALinkAndNeverWritesThroughIt) {
  Put("mine.txt", "the user's own file\n");
  Put("old.avs", "old script\n");
  ASSERT_EQ(symlink("mine.txt", (dir_ + "clip.mkv.avs").c_str()), 0);
  ASSERT_EQ(link((dir_ + "old.avs").c_str(), (dir_ + "hard.avs").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "missing").c_str(), (dir_ + "dangling.avs").c_str()), 0);

  for (const char* name : {"clip.mkv.avs", "hard.avs", "dangling.avs"}) {
    EXPECT_TRUE(files_.WriteWholeFile(dir_ + name, "new script\r\n")) << name;
    EXPECT_TRUE(IsPlainFile(name)) << name;
    EXPECT_EQ(Get(name), "new script\r\n") << name;
  }
  EXPECT_EQ(Get("mine.txt"), "the user's own file\n");
  EXPECT_EQ(Get("old.avs"), "old script\n");  // the hard link's other name
  EXPECT_EQ(Names(), (std::vector<std::string>{"clip.mkv.avs", "dangling.avs", "hard.avs",
                                               "mine.txt", "old.avs"}));
}

TEST_F(PosixFiles, WriteCreatesOrReplacesWithExactlyTheBytesAndKeepsThePermissions) {
  const std::string path = dir_ + "clip.mkv.avs";
  EXPECT_TRUE(files_.WriteWholeFile(path, "a longer first content\r\n"));
  EXPECT_EQ(Get("clip.mkv.avs"), "a longer first content\r\n");
  chmod(path.c_str(), 0640);
  EXPECT_TRUE(files_.WriteWholeFile(path, std::string("x\0y", 3)));
  EXPECT_EQ(Get("clip.mkv.avs"), std::string("x\0y", 3));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"clip.mkv.avs"});
}

TEST_F(PosixFiles, AWriteCutShortByAFileSizeLimitKeepsTheOldFileAndLeavesNothing) {
  Put("clip.mkv.avs", "old script\r\n");
  Put("Vidbinder.ini", "");
  // In a child, which alone gets the limit; the program ignores SIGXFSZ, so
  // the write fails instead of killing it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string long_script(4096, 's');
    const bool replaced = files_.WriteWholeFile(dir_ + "clip.mkv.avs", long_script);
    const bool created = files_.CreateNewFile(dir_ + "new.ini", long_script);
    const bool emptied = files_.WriteWholeFile(dir_ + "Vidbinder.ini", long_script);
    _exit(replaced || created || emptied ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write said it succeeded";
  EXPECT_EQ(Get("clip.mkv.avs"), "old script\r\n");
  EXPECT_EQ(Get("Vidbinder.ini"), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Vidbinder.ini", "clip.mkv.avs"}));
}

TEST_F(PosixFiles, WriteFailsWhereNoFileCanBeAndLeavesNothing) {
  fs::create_directory(dir_ + "folder.avs");
  for (const std::string& path : {dir_ + "missing/f.avs", dir_ + "folder.avs"})
    EXPECT_FALSE(files_.WriteWholeFile(path, "x")) << path;
  EXPECT_EQ(Names(), std::vector<std::string>{"folder.avs"});
}

TEST_F(PosixFiles, AFileOrAFolderTheUserCannotWriteIsKept) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  Put("read-only.avs", "old\r\n");
  chmod((dir_ + "read-only.avs").c_str(), 0444);
  EXPECT_FALSE(files_.WriteWholeFile(dir_ + "read-only.avs", "new\r\n"));
  EXPECT_EQ(Get("read-only.avs"), "old\r\n");
  Put("clip.mkv.avs", "old\r\n");
  chmod(dir_.c_str(), 0555);
  EXPECT_FALSE(files_.WriteWholeFile(dir_ + "clip.mkv.avs", "new\r\n"));
  EXPECT_FALSE(files_.CreateNewFile(dir_ + "Vidbinder.ini", "new\r\n"));
  chmod(dir_.c_str(), 0755);
  EXPECT_EQ(Get("clip.mkv.avs"), "old\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"clip.mkv.avs", "read-only.avs"}));
}

TEST_F(PosixFiles, CreateNewFileNeverReplacesWhatHasTheName) {
  Put("theirs.ini", "DGIndex_Param=theirs\r\n");
  ASSERT_EQ(symlink((dir_ + "nowhere.ini").c_str(), (dir_ + "dangling.ini").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "fifo.ini").c_str(), 0644), 0);
  EXPECT_TRUE(files_.CreateNewFile(dir_ + "Vidbinder.ini", "defaults\r\n"));
  EXPECT_EQ(Get("Vidbinder.ini"), "defaults\r\n");
  for (const char* taken : {"theirs.ini", "dangling.ini", "fifo.ini", "Vidbinder.ini"})
    EXPECT_FALSE(files_.CreateNewFile(dir_ + taken, "other\r\n")) << taken;
  EXPECT_EQ(Get("theirs.ini"), "DGIndex_Param=theirs\r\n");
  EXPECT_EQ(Get("Vidbinder.ini"), "defaults\r\n");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Vidbinder.ini", "dangling.ini", "fifo.ini", "theirs.ini"}));
}

TEST_F(PosixFiles, ReadTakesOnlyOrdinaryFilesAndNeverBlocks) {
  Put("plain.txt", "makeAVIS\r\n");
  ASSERT_EQ(symlink("plain.txt", (dir_ + "link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "fifo.txt").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir_ + "zero.txt").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir_ + "null.txt").c_str()), 0);
  fs::create_directory(dir_ + "folder.txt");
  EXPECT_EQ(files_.ReadWholeFile(dir_ + "plain.txt"), "makeAVIS\r\n");
  EXPECT_EQ(files_.ReadWholeFile(dir_ + "link.txt"), "makeAVIS\r\n");
  EXPECT_EQ(ReadThrough(files_.OpenForReading(dir_ + "link.txt").get()), "makeAVIS\r\n");
  for (const char* name : {"fifo.txt", "zero.txt", "null.txt", "folder.txt", "missing.txt"}) {
    EXPECT_EQ(files_.ReadWholeFile(dir_ + name), std::nullopt) << name;
    EXPECT_EQ(files_.OpenForReading(dir_ + name), nullptr) << name;
  }
}

// A template is read twice (once for its directive, once as the script is
// written): both passes must read the file that was opened, even when an
// editor saves a new one under its name in between.
TEST_F(PosixFiles, AReaderReadsTheFileItOpenedOnEveryPass) {
  std::string large(600 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 256);
  Put("Vidbinder.txt", large);
  const std::unique_ptr<FileReader> reader = files_.OpenForReading(dir_ + "Vidbinder.txt");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadThrough(reader.get()), large);
  Put("saved.txt", "makeAVIS\r\n");
  ASSERT_EQ(rename((dir_ + "saved.txt").c_str(), (dir_ + "Vidbinder.txt").c_str()), 0);
  EXPECT_EQ(ReadThrough(reader.get()), large);
  int blocks = 0;
  EXPECT_FALSE(reader->ReadFromStart([&blocks](std::string_view) { return ++blocks < 2; }));
  EXPECT_EQ(blocks, 2) << "a refused block ends the pass";
}

}  // namespace
