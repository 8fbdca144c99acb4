// The program's files on Windows, written through the system layer: the
// temporary file's name is the system layer's choice, so that it fits
// wherever its target does.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/code_page_win32.h"
#include "platform/text_rules.h"
#include "system/file_system.h"
#include "tests/win32/test_support.h"

namespace {

// A video path of 255 characters gives a script path of 259, which fits
// MAX_PATH with its final null: the temporary file beside it must fit too.
// (Wine's CreateFileA takes longer paths too, so the length is checked
// while the temporary file is there, besides the write through it.)
TEST(Win32FileSystem, AWriteWorksWhereverTheTargetFits) {
  win32_test::ScratchFolder scratch;
  const std::string dir_ = scratch.path();
  FileSystem files(platform::SystemTextRules());
  const std::size_t name_lengths[] = {5, 9, 40};
  for (const std::size_t name_length : name_lengths) {
    const std::size_t folder_length = MAX_PATH - 1 - name_length;
    ASSERT_LT(dir_.size() + 2, folder_length);
    const std::string folder =
        dir_ +
        std::string(folder_length - dir_.size() - 1, static_cast<char>('a' + name_length % 26)) +
        "\\";
    // Beyond 248 characters only a \\?\ path makes a folder.
    const std::wstring wide_folder = L"\\\\?\\" + platform::win32::WideFromAnsi(folder);
    ASSERT_TRUE(CreateDirectoryW(wide_folder.c_str(), nullptr)) << GetLastError();
    const std::string target = folder + std::string(name_length - 4, 'v') + ".avs";
    ASSERT_EQ(target.size(), static_cast<std::size_t>(MAX_PATH - 1));

    // The temporary file is seen from the source, while it is written.
    std::vector<std::string> temporary;
    const auto source = [&](const BytesSink& put) {
      for (const std::string& name : win32_test::FolderNames(folder))
        if (name[0] == '~') temporary.push_back(name);
      return put("first\r\n");
    };
    EXPECT_TRUE(files.WriteFile(target, source, {})) << name_length;
    ASSERT_EQ(temporary.size(), 1u);
    EXPECT_LE(folder.size() + temporary[0].size(), target.size()) << temporary[0];
    EXPECT_TRUE(WriteWholeFile(files, target, "second\r\n")) << name_length;
    EXPECT_EQ(win32_test::ReadFileBytes(target), "second\r\n");
    EXPECT_EQ(win32_test::FolderNames(folder),
              std::vector<std::string>{target.substr(folder.size())});
  }
}

}  // namespace
