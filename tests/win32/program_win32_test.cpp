// Vidbinder.exe itself, on what only Windows does to it: video names that
// the ANSI code page cannot hold, and a program folder deeper than the
// 260 characters of an old-style path.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32_util.h"
#include "tests/win32/test_support.h"

#ifndef VIDBINDER_PROGRAM
#error "VIDBINDER_PROGRAM must name the built Vidbinder.exe"
#endif

namespace {

using win32_test::FolderNames;
using win32_test::StandInRuns;
using Words = std::vector<std::string>;

bool WideFileExists(const std::wstring& path) {
  return GetFileAttributesW((L"\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeWideFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

class Win32Program : public ::testing::Test {
 protected:
  void SetUp() override {
    win32_test::MakeFolder(videos_);
    Install(scratch_.path() + "tools\\");
  }

  // Vidbinder.exe, the AVC indexer and the AVI wrapper in the folder tools.
  void Install(const std::string& tools) {
    tools_ = tools;
    indexer_ = tools + "DGAVCIndex.exe";
    wrapper_ = tools + "makeAVIS.exe";
    win32_test::MakeFolder(tools);
    ASSERT_TRUE(CopyFileA(win32_test::HostPath(VIDBINDER_PROGRAM).c_str(),
                          (tools + "Vidbinder.exe").c_str(), FALSE));
    win32_test::PlaceStandIn(indexer_);
    win32_test::PlaceStandIn(wrapper_);
  }

  // Runs the program in the tools folder with the video, passed in UTF-16
  // as Explorer passes it.
  std::optional<DWORD> RunWith(const std::wstring& video) {
    const std::wstring program = WideFromAnsi(tools_) + L"Vidbinder.exe";
    return win32_test::RunWide(L"\"" + program + L"\" \"" + video + L"\"");
  }

  win32_test::ScratchFolder scratch_;
  const std::string videos_ = scratch_.path() + "videos\\";
  std::string tools_, indexer_, wrapper_;
};

TEST_F(Win32Program, RefusesAVideoNameTheCodePageCannotHold) {
  // Code pages 1252 and 932 have no o with double acute; GetCommandLineA
  // turns it into "o" or "?", which names another file or none.
  const std::wstring video = WideFromAnsi(videos_) + L"F\u0151.mkv";
  MakeWideFile(video);
  win32_test::WriteFileBytes(videos_ + "Fo.mkv", "another video");
  const Words tools_before = FolderNames(tools_);

  EXPECT_EQ(RunWith(video), 0u);
  EXPECT_EQ(FolderNames(tools_), tools_before) << "no parameter file, no sample";
  EXPECT_FALSE(WideFileExists(video + L".avs"));
  EXPECT_EQ(FolderNames(videos_).size(), 2u) << "no script for either video";
  // The indexer is waited for, and the wrapper of a video (not a script)
  // starts only after it: with no indexer run, no wrapper can have started.
  EXPECT_EQ(StandInRuns(indexer_).size(), 0u);
  EXPECT_EQ(StandInRuns(wrapper_).size(), 0u);
}

TEST_F(Win32Program, TakesAVideoNameOutsideAsciiThatTheCodePageHolds) {
  // a-umlaut in code page 1252; a character ending in a backslash byte in 932.
  const bool western = GetACP() != 932;
  const std::wstring name = western ? L"F\u00e4.mkv" : L"\u8868.mkv";
  const std::string ansi_video = videos_ + (western ? "F\xe4.mkv" : "\x95\\.mkv");
  MakeWideFile(WideFromAnsi(videos_) + name);

  EXPECT_EQ(RunWith(WideFromAnsi(videos_) + name), 0u);
  EXPECT_TRUE(WideFileExists(WideFromAnsi(videos_) + name + L".avs"));
  const std::vector<win32_test::StandInRun> runs = StandInRuns(indexer_);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].command_line,
            "\"" + indexer_ + "\" -i \"" + ansi_video + "\" -o \"" + ansi_video + ".dga\" -a -e");
  EXPECT_TRUE(win32_test::WaitForStandInRuns(wrapper_, 1));
}

// The program's own path is read whole even where it takes more than the
// 260 bytes of a first buffer: its settings files and tools are found.
TEST_F(Win32Program, RunsFromAFolderOfMoreThanMaxPathBytes) {
  if (GetACP() != 932) GTEST_SKIP() << "needs a double-byte code page; runs under code page 932";
  // Each of these characters takes two bytes; the path stays far below 260
  // characters, which is as long as Windows lets a program's path be.
  std::string tools = scratch_.path();
  while (tools.size() <= MAX_PATH + 20) {
    tools += "\x95\\\x95\\\x95\\\x95\\\x95\\\x95\\\x95\\\x95\\\\";
    win32_test::MakeFolder(tools);
  }
  Install(tools);
  const std::string video = videos_ + "clip.mkv";
  win32_test::WriteFileBytes(video, "video");

  EXPECT_EQ(RunWith(WideFromAnsi(video)), 0u);
  EXPECT_TRUE(win32_test::ReadFileBytes(tools + "Vidbinder.ini").has_value());
  EXPECT_TRUE(win32_test::ReadFileBytes(tools + "Vidbinder").has_value()) << "the sample";
  const std::vector<win32_test::StandInRun> runs = StandInRuns(indexer_);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].command_line,
            "\"" + indexer_ + "\" -i \"" + video + "\" -o \"" + video + ".dga\" -a -e");
  EXPECT_TRUE(win32_test::WaitForStandInRuns(wrapper_, 1));
}

// The tools get the error mode that the program was given, not one of its
// own: crash reports and error boxes stay as the user's system has them.
TEST_F(Win32Program, PassesItsErrorModeOnToTheTools) {
  const std::string video = videos_ + "clip.mkv";
  win32_test::WriteFileBytes(video, "video");

  EXPECT_EQ(RunWith(WideFromAnsi(video)), 0u);
  ASSERT_TRUE(win32_test::WaitForStandInRuns(wrapper_, 1));
  const UINT expected = win32_test::ErrorModeGivenToChildren();
  ASSERT_EQ(StandInRuns(indexer_).size(), 1u);
  EXPECT_EQ(StandInRuns(indexer_)[0].error_mode, expected) << "the indexer";
  EXPECT_EQ(StandInRuns(wrapper_).at(0).error_mode, expected) << "the wrapper";
}

}  // namespace
