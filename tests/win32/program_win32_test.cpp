// Vidbinder.exe itself, on what only Windows does to it: video and program
// names that the ANSI code page cannot hold, a program name whose last byte
// under a double-byte code page is a backslash, and a program folder deeper
// than the 260 characters of an old-style path.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <stdexcept>

#include "platform/code_page_win32.h"
#include "tests/win32/test_support.h"
#include "text/text_ops.h"

#ifndef VIDBINDER_PROGRAM
#error "VIDBINDER_PROGRAM must name the built Vidbinder.exe"
#endif

namespace {

using platform::win32::ExactAnsiOf;
using platform::win32::WideFromAnsi;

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

// The short (8.3) name that the system keeps for the file or folder at
// path, in the ANSI code page; "" when it keeps none or the code page cannot
// spell it.
std::string ShortNameOf(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::string();
  FindClose(search);
  return ExactAnsiOf(found.cAlternateFileName).value_or(std::string());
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
    program_ = WideFromAnsi(tools) + L"Vidbinder.exe";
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
    return win32_test::RunWide(L"\"" + program_ + L"\" \"" + video + L"\"");
  }

  // The indexer ran once on video, from tools_; the wrapper was started on
  // its script.
  void ExpectTheToolsRanOn(const std::string& video) {
    const std::vector<win32_test::StandInRun> runs = StandInRuns(indexer_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].command_line,
              "\"" + indexer_ + "\" -i \"" + video + "\" -o \"" + video + ".dga\" -a -e");
    ASSERT_TRUE(win32_test::WaitForStandInRuns(wrapper_, 1));
    const win32_test::StandInRun wrapped = StandInRuns(wrapper_)[0];
    EXPECT_EQ(wrapped.command_line.substr(wrapped.command_line.find(" -i ")),
              " -i \"" + video + ".avs\" -v \"" + video + ".avi\"");
  }

  win32_test::ScratchFolder scratch_;
  const std::string videos_ = scratch_.path() + "videos\\";
  std::string tools_, indexer_, wrapper_;
  std::wstring program_;  // as the user starts it
};

// Code pages 1252 and 932 have no o with double acute; GetCommandLineA
// turns it into "o" or "?", which names another file or none. The short
// name that the system keeps for the video names it exactly.
TEST_F(Win32Program, AVideoNameTheCodePageCannotHoldIsUsedByItsShortName) {
  const std::wstring video = WideFromAnsi(videos_) + L"F\u0151.mkv";
  MakeWideFile(video);
  win32_test::WriteFileBytes(videos_ + "Fo.mkv", "another video");
  const std::string short_name = ShortNameOf(video);
  ASSERT_FALSE(short_name.empty()) << "the system keeps no short name the code page spells";
  const std::string short_video = videos_ + short_name;

  EXPECT_EQ(RunWith(video), 0u);
  const std::optional<std::string> script = win32_test::ReadFileBytes(short_video + ".avs");
  ASSERT_TRUE(script.has_value()) << short_video + ".avs";
  EXPECT_NE(script->find("\r\nAVCSource(\"" + short_video + ".dga\")\r\n"), std::string::npos)
      << *script;
  EXPECT_TRUE(WideFileExists(WideFromAnsi(short_video) + L".avs"));
  ExpectTheToolsRanOn(short_video);
  // The look-alike is left alone.
  EXPECT_EQ(win32_test::ReadFileBytes(videos_ + "Fo.mkv"), "another video");
  EXPECT_FALSE(win32_test::ReadFileBytes(videos_ + "Fo.mkv.avs").has_value());
  EXPECT_EQ(FolderNames(videos_).size(), 3u) << "the two videos and one script";
}

// A name that has no short name (here: no such file) cannot be spelled at
// all: nothing is written and nothing runs, and the look-alike that the
// code page would make of it is not touched either.
TEST_F(Win32Program, RefusesAVideoNameTheCodePageCannotHoldWithoutAShortName) {
  const std::wstring video = WideFromAnsi(videos_) + L"F\u0151.mkv";
  win32_test::WriteFileBytes(videos_ + "Fo.mkv", "another video");
  const Words videos_before = FolderNames(videos_);
  const Words tools_before = FolderNames(tools_);

  EXPECT_EQ(RunWith(video), 0u);
  EXPECT_EQ(FolderNames(tools_), tools_before) << "no parameter file, no sample";
  EXPECT_EQ(FolderNames(videos_), videos_before) << "no script for any video";
  EXPECT_FALSE(WideFileExists(video + L".avs"));
  // The indexer is waited for, and the wrapper of a video (not a script)
  // starts only after it: with no indexer run, no wrapper can have started.
  EXPECT_EQ(StandInRuns(indexer_).size(), 0u);
  EXPECT_EQ(StandInRuns(wrapper_).size(), 0u);
}

// In a folder whose name the code page cannot hold, GetModuleFileNameA
// names a look-alike folder, here one with tools of its own. The program
// takes its folder's short name instead and uses only its own tools.
TEST_F(Win32Program, RunsInAFolderTheCodePageCannotHoldByItsShortName) {
  const std::string sibling = scratch_.path() + "Tools\\";
  win32_test::MakeFolder(sibling);
  win32_test::PlaceStandIn(sibling + "DGAVCIndex.exe");
  win32_test::PlaceStandIn(sibling + "makeAVIS.exe");
  const Words sibling_before = FolderNames(sibling);
  const std::wstring folder = WideFromAnsi(scratch_.path()) + L"T\u0151ols";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::string short_name = ShortNameOf(folder);
  ASSERT_FALSE(short_name.empty()) << "the system keeps no short name the code page spells";
  Install(scratch_.path() + short_name + "\\");
  program_ = folder + L"\\Vidbinder.exe";  // started by its long name
  const std::string video = videos_ + "clip.mkv";
  win32_test::WriteFileBytes(video, "video");

  EXPECT_EQ(RunWith(WideFromAnsi(video)), 0u);
  ExpectTheToolsRanOn(video);
  EXPECT_EQ(StandInRuns(wrapper_)[0].current_directory + "\\", tools_);
  EXPECT_TRUE(WideFileExists(folder + L"\\Vidbinder.ini"));
  EXPECT_TRUE(WideFileExists(folder + L"\\Vidbinder")) << "the sample";
  EXPECT_EQ(FolderNames(sibling), sibling_before);
  EXPECT_EQ(StandInRuns(sibling + "DGAVCIndex.exe").size(), 0u);
  EXPECT_EQ(StandInRuns(sibling + "makeAVIS.exe").size(), 0u);
}

// Named with a character whose second byte under code page 932 is a
// backslash, the program still finds its own folder: its tools run there
// and its settings files are named after it. Under code page 1252, which
// cannot hold that character, the program goes by its short name.
TEST_F(Win32Program, ANameEndingInABackslashByteKeepsItsFolder) {
  const std::wstring renamed = WideFromAnsi(tools_) + L"\u8868.exe";
  ASSERT_TRUE(MoveFileW(program_.c_str(), renamed.c_str()));
  program_ = renamed;
  const std::string name = GetACP() == 932 ? "\x95\\.exe" : ShortNameOf(renamed);
  ASSERT_FALSE(name.empty());
  const std::string settings_base = tools_ + name.substr(0, name.rfind('.'));
  const std::string video = videos_ + "clip.mkv";
  win32_test::WriteFileBytes(video, "video");

  EXPECT_EQ(RunWith(WideFromAnsi(video)), 0u);
  ExpectTheToolsRanOn(video);
  EXPECT_EQ(StandInRuns(wrapper_)[0].current_directory + "\\", tools_);
  EXPECT_TRUE(win32_test::ReadFileBytes(settings_base + ".ini").has_value()) << settings_base;
  EXPECT_TRUE(win32_test::ReadFileBytes(settings_base).has_value()) << "the sample";
}

TEST_F(Win32Program, TakesAVideoNameOutsideAsciiThatTheCodePageHolds) {
  // a-umlaut in code page 1252; a character ending in a backslash byte in 932.
  const bool western = GetACP() != 932;
  const std::wstring name = western ? L"F\u00e4.mkv" : L"\u8868.mkv";
  const std::string ansi_video = videos_ + (western ? "F\xe4.mkv" : "\x95\\.mkv");
  MakeWideFile(WideFromAnsi(videos_) + name);

  EXPECT_EQ(RunWith(WideFromAnsi(videos_) + name), 0u);
  EXPECT_TRUE(WideFileExists(WideFromAnsi(videos_) + name + L".avs"));
  ExpectTheToolsRanOn(ansi_video);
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
  ExpectTheToolsRanOn(video);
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

// The names of the DLLs that the executable at path imports, directly or
// delay-loaded, as its PE import directories list them.
std::vector<std::string> ImportedDlls(const std::string& path) {
  const std::optional<std::string> image = win32_test::ReadFileBytes(path);
  if (!image) return {};
  const std::string& file = *image;
  auto read32 = [&](std::size_t at) -> DWORD {
    if (at + 4 > file.size()) throw std::out_of_range("beyond the file");
    DWORD value;
    std::memcpy(&value, file.data() + at, 4);
    return value;
  };
  const DWORD headers = read32(offsetof(IMAGE_DOS_HEADER, e_lfanew));
  if (read32(headers) != IMAGE_NT_SIGNATURE) throw std::runtime_error("no PE file");
  IMAGE_NT_HEADERS64 nt;
  if (headers + sizeof nt > file.size()) throw std::out_of_range("headers beyond the file");
  std::memcpy(&nt, file.data() + headers, sizeof nt);
  if (nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
    throw std::runtime_error("not a 64-bit image");
  const std::size_t sections_at =
      headers + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  // A relative virtual address as an offset in the file.
  auto offset_of = [&](DWORD rva) -> std::size_t {
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      const std::size_t at = sections_at + i * sizeof section;
      if (at + sizeof section > file.size()) break;
      std::memcpy(&section, file.data() + at, sizeof section);
      if (rva >= section.VirtualAddress &&
          rva < section.VirtualAddress + std::max(section.Misc.VirtualSize, section.SizeOfRawData))
        return rva - section.VirtualAddress + section.PointerToRawData;
    }
    throw std::out_of_range("an address outside every section");
  };
  auto name_at = [&](DWORD rva) {
    const std::size_t at = offset_of(rva);
    return std::string(file.c_str() + at, strnlen(file.c_str() + at, file.size() - at));
  };
  std::vector<std::string> dlls;
  const IMAGE_DATA_DIRECTORY& imports =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress != 0) {
    // 20-byte descriptors, the name's address at 12, ended by one of zeros.
    for (std::size_t at = offset_of(imports.VirtualAddress); read32(at + 12) != 0; at += 20)
      dlls.push_back(name_at(read32(at + 12)));
  }
  const IMAGE_DATA_DIRECTORY& delayed =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  if (delayed.VirtualAddress != 0) {
    // 32-byte descriptors, the name's address at 4.
    for (std::size_t at = offset_of(delayed.VirtualAddress); read32(at + 4) != 0; at += 32)
      dlls.push_back(name_at(read32(at + 4)));
  }
  return dlls;
}

// A DLL the program imports is loaded before main runs, and the loader
// looks for it beside the program first unless it is one it always takes
// from the system folder (a KnownDLL, or ntdll): a bcrypt.dll left in a
// download folder beside Vidbinder.exe would run as the program.
TEST(Win32ProgramImports, OnlyDllsTheLoaderAlwaysTakesFromTheSystemFolder) {
  const std::set<std::string> known = {
      "advapi32.dll", "combase.dll", "comdlg32.dll", "gdi32.dll",    "imm32.dll",  "kernel32.dll",
      "msvcrt.dll",   "ntdll.dll",   "ole32.dll",    "oleaut32.dll", "rpcrt4.dll", "sechost.dll",
      "shell32.dll",  "shlwapi.dll", "user32.dll",   "ws2_32.dll"};
  const std::vector<std::string> dlls = ImportedDlls(win32_test::HostPath(VIDBINDER_PROGRAM));
  ASSERT_FALSE(dlls.empty()) << "no import directory read";
  for (const std::string& dll : dlls)
    EXPECT_EQ(known.count(AsciiLower(dll)), 1u) << dll << " could be planted beside the program";
}

}  // namespace
