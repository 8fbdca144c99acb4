// The Win32 side's text between the ANSI code page and UTF-16, on the real
// system. The answers depend on the code page; the tests run once under
// code page 1252 and once under the double-byte code page 932.
#include "platform/code_page_win32.h"

#include <gtest/gtest.h>

#include "platform/text_rules.h"
#include "tests/win32/test_support.h"

namespace {

using platform::win32::AnsiPathOf;
using platform::win32::BestAnsiOf;
using platform::win32::ExactAnsiOf;
using platform::win32::WideFromAnsi;

bool Western() { return GetACP() != 932; }

TEST(Win32CodePage, ModuleFileNameGrowsTheBufferUntilThePathFits) {
  const std::wstring full = platform::win32::OwnModuleFileNameWide().value_or(L"");
  ASSERT_GT(full.size(), 16u);
  const DWORD first_sizes[] = {1, 2, 5, 16, MAX_PATH + 1};
  for (const DWORD first_size : first_sizes)
    EXPECT_EQ(WideFromAnsi(platform::win32::OwnModuleFileName(first_size).value_or("")), full)
        << first_size;
}

// Exact only where the code page spells the text and reads it back the same.
TEST(Win32CodePage, ExactSpellingsOnly) {
  const bool western = Western();
  EXPECT_EQ(ExactAnsiOf(L""), std::string());
  EXPECT_EQ(ExactAnsiOf(L"C:\\v\\clip.mkv"), std::string("C:\\v\\clip.mkv"));
  EXPECT_EQ(ExactAnsiOf(L"F\u00e4"), western ? std::optional<std::string>("F\xe4") : std::nullopt);
  EXPECT_EQ(ExactAnsiOf(L"\u8868"), western ? std::nullopt : std::optional<std::string>("\x95\\"));
  // A look-alike ("o") or a default ("?") is not the name.
  EXPECT_EQ(ExactAnsiOf(L"F\u0151.mkv"), std::nullopt);
  EXPECT_EQ(ExactAnsiOf(std::wstring(1, wchar_t(0xD800))), std::nullopt);
  // The best spelling takes them all the same.
  EXPECT_EQ(BestAnsiOf(L"F\u0151.mkv"), western ? "Fo.mkv" : "F?.mkv");
  EXPECT_EQ(BestAnsiOf(L""), "");
}

// Where the code page cannot spell a name, the path takes that name's short
// form; the other names stay long. Wine, like Windows on a volume with 8.3
// names, gives such a file or folder a short name.
// What the code page lacks, a look-alike or a default where spelled in it,
// is written out by its code; what it has stays.
TEST(Win32CodePage, WhatTheCodePageLacksIsWrittenOut) {
  const bool western = Western();
  const struct {
    std::wstring text, western, japanese;
  } cases[] = {
      {L"", L"", L""},
      {L"C:\\v\\clip.mkv", L"C:\\v\\clip.mkv", L"C:\\v\\clip.mkv"},
      {L"F\u0151 clip.mkv", L"F\\u0151 clip.mkv", L"F\\u0151 clip.mkv"},
      {L"caf\u00e9.mkv", L"caf\u00e9.mkv", L"caf\\u00e9.mkv"},
      {L"\u8868\\\u3042", L"\\u8868\\\\u3042", L"\u8868\\\u3042"},
      {L"a\u00a5b", L"a\u00a5b", L"a\\u00a5b"},  // 932 spells the yen sign as a backslash
      {L"\U0001F600 \xD800", L"\\U0001f600 \\ud800", L"\\U0001f600 \\ud800"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::win32::WrittenOutBeyondTheCodePage(c.text),
              western ? c.western : c.japanese)
        << platform::win32::Utf8FromWide(c.text);
}

TEST(Win32CodePage, NamesTheCodePageCannotSpellTakeTheirShortNames) {
  const win32_test::ScratchFolder scratch;
  const std::wstring base = WideFromAnsi(scratch.path());
  const std::wstring folder = base + L"F\u0151lder long name\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring video = folder + L"Vide\u0151 clip.mkv";
  const HANDLE file = CreateFileW(video.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  // The short names of the two, as Windows lists them.
  auto short_name_of = [](const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    return std::wstring(found.cAlternateFileName);
  };
  const std::wstring short_folder = short_name_of(folder.substr(0, folder.size() - 1));
  const std::wstring short_file = short_name_of(video);
  ASSERT_FALSE(short_folder.empty());
  ASSERT_FALSE(short_file.empty());

  const std::optional<std::string> spelled = AnsiPathOf(video);
  ASSERT_TRUE(spelled.has_value());
  EXPECT_EQ(*spelled,
            scratch.path() + *ExactAnsiOf(short_folder) + "\\" + *ExactAnsiOf(short_file));
  // The spelling opens the very file.
  const HANDLE opened = CreateFileA(spelled->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(opened, INVALID_HANDLE_VALUE);
  CloseHandle(opened);

  // A name the code page spells stays long, beneath a folder that needs its
  // short name; "/" stays "/".
  EXPECT_EQ(AnsiPathOf(folder + L"clip.mkv"),
            scratch.path() + *ExactAnsiOf(short_folder) + "\\clip.mkv");
  EXPECT_EQ(AnsiPathOf(folder.substr(0, folder.size() - 1) + L"/clip.mkv"),
            scratch.path() + *ExactAnsiOf(short_folder) + "/clip.mkv");
  // Nothing of that name, so no short name: no spelling.
  EXPECT_EQ(AnsiPathOf(folder + L"F\u0151.mkv"), std::nullopt);
  EXPECT_EQ(AnsiPathOf(base + L"F\u0151\\clip.mkv"), std::nullopt);

  // A relative path, against the current directory.
  std::wstring previous(GetCurrentDirectoryW(0, nullptr), L'\0');
  previous.resize(GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data()));
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  const std::optional<std::string> relative = AnsiPathOf(L"Vide\u0151 clip.mkv");
  SetCurrentDirectoryW(previous.c_str());
  EXPECT_EQ(relative, *ExactAnsiOf(short_file));
}

// A log shows every name exactly in UTF-8, whatever the code page.
TEST(Win32CodePage, ExactOfReadsTheAnsiCodePage) {
  EXPECT_EQ(platform::ExactOf(""), "");
  EXPECT_EQ(platform::ExactOf("C:\\v\\clip.mkv"), "C:\\v\\clip.mkv");
  if (Western()) {
    EXPECT_EQ(platform::ExactOf("Gr\xfc\xdf \x80"), "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC");
  } else {
    EXPECT_EQ(platform::ExactOf("\x95\\\\\x82\xa0"), "\xE8\xA1\xA8\\\xE3\x81\x82");
  }
}

}  // namespace
