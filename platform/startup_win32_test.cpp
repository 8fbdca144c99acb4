// The Win32 start-up facts and text rules, on the real system. Some cases
// depend on the ANSI code page; the tests run once under code page 1252 and
// once under the double-byte code page 932.
#include "platform/startup.h"

#include <gtest/gtest.h>

#include "platform/win32_util.h"
#include "tests/fakes.h"
#include "tests/win32/test_support.h"
#include "text/command_line.h"
#include "text/text_ops.h"

namespace {

using Words = std::vector<std::string>;

std::wstring WideModuleFileName() {
  std::wstring path(32 * 1024, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// What a copy of this test program at program_path reports as its Startup
// when started with arguments (UTF-16, as a user's shell would pass them).
struct StartupReport {
  bool reported = false;
  std::string executable_path;
  std::vector<ProgramArgument> arguments;
};

StartupReport ReportedStartup(const std::wstring& program_path, const std::wstring& arguments,
                              const std::string& report_file) {
  StartupReport report;
  const std::optional<DWORD> exit_code = win32_test::RunWideAsChild(
      "startup:" + report_file, L"\"" + program_path + L"\" " + arguments);
  const std::optional<std::string> bytes = win32_test::ReadFileBytes(report_file);
  if (exit_code != 0u || !bytes) return report;
  report.reported = true;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes->find('\0', start)) != std::string::npos; start = end + 1) {
    const std::string field = bytes->substr(start, end - start);
    if (start == 0)
      report.executable_path = field;
    else
      report.arguments.push_back({field.substr(1), field[0] == '1'});
  }
  return report;
}

// A code page the tests know the answers for.
enum class CodePage { kWestern, kShiftJis };

CodePage ThisCodePage() {
  const UINT code_page = GetACP();
  if (code_page != 1252 && code_page != 932) ADD_FAILURE() << "unexpected code page " << code_page;
  return code_page == 932 ? CodePage::kShiftJis : CodePage::kWestern;
}

TEST(Win32ModulePath, GrowsTheBufferUntilThePathFits) {
  const std::wstring full = WideModuleFileName();
  ASSERT_GT(full.size(), 16u);
  const DWORD first_sizes[] = {1, 2, 5, 16, MAX_PATH + 1};
  for (const DWORD first_size : first_sizes)
    EXPECT_EQ(WideFromAnsi(OwnModuleFileName(first_size)), full) << first_size;
  const TextRules rules = SystemTextRules();
  EXPECT_EQ(Win32Startup(rules)->ExecutablePath(), OwnModuleFileName());
}

// A folder path longer than the 260 bytes of the first buffer. Windows
// starts no program from a path of more than 260 characters, but under a
// double-byte code page far fewer characters fill 260 bytes.
TEST(Win32ModulePath, ProgramInAFolderOfMoreThanMaxPathBytes) {
  if (ThisCodePage() != CodePage::kShiftJis)
    GTEST_SKIP() << "needs a double-byte code page; runs under code page 932";
  win32_test::ScratchFolder scratch;
  std::wstring folder = WideFromAnsi(scratch.path());
  while (folder.size() < 180) {
    folder += L"\u8868\u8868\u8868\u8868\u8868\u8868\u8868\u8868\u8868\u8868\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
  }
  const std::wstring program = folder + L"Vidbinder.exe";
  ASSERT_TRUE(CopyFileW(WideModuleFileName().c_str(), program.c_str(), FALSE));

  const StartupReport report = ReportedStartup(program, L"clip.mkv", scratch.path() + "report");
  ASSERT_TRUE(report.reported);
  EXPECT_GT(report.executable_path.size(), static_cast<std::size_t>(MAX_PATH + 1));
  EXPECT_EQ(WideFromAnsi(report.executable_path), program);
}

// The current directory with a separator at its end.
std::string CurrentFolder() {
  std::string folder(GetCurrentDirectoryA(0, nullptr), '\0');
  folder.resize(GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data()));
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

TEST(Win32Arguments, SplitFromTheRealCommandLine) {
  win32_test::ScratchFolder scratch;
  const std::wstring self = WideModuleFileName();
  const bool western = ThisCodePage() == CodePage::kWestern;
  const std::string here = CurrentFolder();  // the child's too
  using Arg = ProgramArgument;
  const struct {
    std::wstring arguments;
    std::vector<ProgramArgument> expected;
  } cases[] = {
      {L"", {}},
      {L"\"\"", {}},
      {L"\"\" \"C:\\my videos\\a b.mpg\"  second\t",
       {{"C:\\my videos\\a b.mpg"}, {here + "second"}}},
      {L"C:\\v\\clip.mkv", {{"C:\\v\\clip.mkv"}}},
      // Full paths stay as given; every other path is made full against the
      // current directory, since the tools run elsewhere.
      {L"C:\\v\\.\\a\\..\\clip.mkv.", {{"C:\\v\\.\\a\\..\\clip.mkv."}}},
      {L"C:/v/clip.mkv", {{"C:/v/clip.mkv"}}},
      {L"\\\\server\\share\\clip.mkv", {{"\\\\server\\share\\clip.mkv"}}},
      {L"clip.mkv", {{here + "clip.mkv"}}},
      {L".\\a\\..\\clip.mkv", {{here + "clip.mkv"}}},
      {L"\\v\\clip.mkv", {{here.substr(0, 2) + "\\v\\clip.mkv"}}},
      {L"C:clip.mkv", {{here[0] == 'C' ? here + "clip.mkv" : "C:\\clip.mkv"}}},
      // Names the code page holds come through exactly; others are marked.
      {L"C:\\v\\\u00c4\u00e4.mkv",
       {western ? Arg{"C:\\v\\\xc4\xe4.mkv"} : Arg{"C:\\v\\Aa.mkv", false}}},
      {L"C:\\v\\F\u0151.mkv",
       {western ? Arg{"C:\\v\\Fo.mkv", false} : Arg{"C:\\v\\F?.mkv", false}}},
      // A double-byte character whose second byte is a backslash.
      {L"C:\\v\\\u8868.mkv", {western ? Arg{"C:\\v\\?.mkv", false} : Arg{"C:\\v\\\x95\\.mkv"}}},
  };
  for (const auto& c : cases) {
    const std::string report_file = scratch.path() + "report";
    const StartupReport report = ReportedStartup(self, c.arguments, report_file);
    ASSERT_TRUE(report.reported);
    ASSERT_EQ(report.arguments.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(report.arguments[i].bytes, c.expected[i].bytes) << i;
      EXPECT_EQ(report.arguments[i].exact, c.expected[i].exact) << report.arguments[i].bytes;
    }
    DeleteFileA(report_file.c_str());
  }
}

TEST(Win32Arguments, ExactOnlyWhereTheAnsiArgumentDecodesToTheWideOne) {
  const struct {
    std::string ansi;
    std::wstring wide;
    std::vector<CommandLineArgument> expected;
  } cases[] = {
      {"p a \"b c\"", L"p a \"b c\"", {{"a", true, L"a"}, {"b c", true, L"b c"}}},
      {"p \"\" x", L"p \"\" x", {{"x", true, L"x"}}},
      {"p Fo.mkv", L"p F\u0151.mkv", {{"Fo.mkv", false, L"F\u0151.mkv"}}},
      // A substituted quote splits the ANSI line differently: nothing pairs.
      {"p \"a b\" c", L"p \u02baa b\u02ba c", {{"a b", false, L""}, {"c", false, L""}}},
      {"p x y", L"p x", {{"x", true, L"x"}, {"y", false, L""}}},
  };
  for (const auto& c : cases) {
    const std::vector<CommandLineArgument> arguments =
        ArgumentsOfCommandLines(c.ansi, c.wide, LeadBytes());
    ASSERT_EQ(arguments.size(), c.expected.size()) << c.ansi;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      EXPECT_EQ(arguments[i].bytes, c.expected[i].bytes) << c.ansi;
      EXPECT_EQ(arguments[i].exact, c.expected[i].exact) << c.ansi << " #" << i;
      EXPECT_TRUE(arguments[i].wide == c.expected[i].wide) << c.ansi << " #" << i;
    }
  }
}

TEST(Win32Paths, FullPathsAreThoseWithADriveAndASeparatorOrTwoSeparators) {
  const struct {
    std::wstring path;
    bool full;
  } cases[] = {
      {L"C:\\v\\clip.mkv", true},
      {L"c:/v/clip.mkv", true},
      {L"\\\\server\\share\\a", true},
      {L"//server/share/a", true},
      {L"\\\\?\\C:\\a", true},
      {L"\\\\.\\C:\\a", true},
      // From the current drive's root, from a drive's current folder, or
      // from the current folder: not full.
      {L"\\v\\clip.mkv", false},
      {L"/v/clip.mkv", false},
      {L"C:clip.mkv", false},
      {L"C:", false},
      {L"clip.mkv", false},
      {L".\\clip.mkv", false},
      {L"1:\\clip.mkv", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
}

// Exact only where the code page spells the text and reads it back the same.
TEST(Win32Paths, ExactAnsiSpellingsOnly) {
  const bool western = ThisCodePage() == CodePage::kWestern;
  EXPECT_EQ(ExactAnsiOf(L""), std::string());
  EXPECT_EQ(ExactAnsiOf(L"C:\\v\\clip.mkv"), std::string("C:\\v\\clip.mkv"));
  EXPECT_EQ(ExactAnsiOf(L"F\u00e4"), western ? std::optional<std::string>("F\xe4") : std::nullopt);
  EXPECT_EQ(ExactAnsiOf(L"\u8868"), western ? std::nullopt : std::optional<std::string>("\x95\\"));
  // A look-alike ("o") or a default ("?") is not the name.
  EXPECT_EQ(ExactAnsiOf(L"F\u0151.mkv"), std::nullopt);
  EXPECT_EQ(ExactAnsiOf(std::wstring(1, wchar_t(0xD800))), std::nullopt);
}

// Where the code page cannot spell a name, the path takes that name's short
// form; the other names stay long. Wine, like Windows on a volume with 8.3
// names, gives such a file or folder a short name.
TEST(Win32Paths, NamesTheCodePageCannotSpellTakeTheirShortNames) {
  win32_test::ScratchFolder scratch;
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

  // A name the code page spells stays long, beneath a folder that needs its short name.
  EXPECT_EQ(AnsiPathOf(folder + L"clip.mkv"),
            scratch.path() + *ExactAnsiOf(short_folder) + "\\clip.mkv");
  // Nothing of that name, so no short name: no spelling.
  EXPECT_EQ(AnsiPathOf(folder + L"F\u0151.mkv"), std::nullopt);
  EXPECT_EQ(AnsiPathOf(base + L"F\u0151\\clip.mkv"), std::nullopt);

  // A relative argument takes the same path once made full.
  std::wstring previous(GetCurrentDirectoryW(0, nullptr), L'\0');
  previous.resize(GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data()));
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  const ProgramArgument relative =
      PathArgumentOf({"Video clip.mkv", false, L"Vide\u0151 clip.mkv"});
  SetCurrentDirectoryW(previous.c_str());
  EXPECT_TRUE(relative.exact);
  EXPECT_EQ(relative.bytes, *spelled);
}

TEST(Win32TextRules, WindowsPathsAndTheLocalesCaseFolding) {
  const TextRules rules = SystemTextRules();
  EXPECT_EQ(rules.paths.directory_separator, '\\');
  EXPECT_EQ(rules.paths.name_stops, kWindowsPaths.name_stops);
  const bool western = ThisCodePage() == CodePage::kWestern;
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"makeAVIS", "MAKEAVIS", true},
      {"DGIndex_Param", "dgindex_param", true},
      {"makeAVIS", "makeAVIS ", false},
      {"makeAVIS", "makeAVI", false},
      {"", "", true},
      {"a", "", false},
      // Beyond ASCII the locale decides: a-umlaut in code page 1252.
      {western ? "\xe4" : "\x82\x81", western ? "\xc4" : "\x82\x60", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules.equals_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// The double-byte rules of the text operations with the lead bytes the
// system reports: in effect under code page 932, plain byte searches under
// code page 1252.
TEST(Win32TextRules, LeadBytesOfTheCodePageDriveTheTextSearches) {
  const LeadBytes lead = SystemTextRules().lead_bytes;
  const bool shift_jis = ThisCodePage() == CodePage::kShiftJis;
  const LeadBytes expected = shift_jis ? ShiftJisLeadBytes() : LeadBytes();
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(lead.IsLead(static_cast<char>(b)), expected.IsLead(static_cast<char>(b))) << b;

  EXPECT_EQ(FillPlaceholder("\x81%1", "V", lead), shift_jis ? "\x81%1" : "\x81V");
  EXPECT_EQ(FillPlaceholder("\x81\x81%1", "V", lead), "\x81\x81V");
  EXPECT_EQ(ExtensionOf("C:\\v\\a.b\x95\\", kWindowsPaths, lead), shift_jis ? ".b\x95\\" : "");
  EXPECT_EQ(WithoutExtension("C:\\v\\\x95\\.mkv", kWindowsPaths, lead), "C:\\v\\\x95\\");
  EXPECT_EQ(ExtensionOf("C:\\v\\ab\x81.x", kWindowsPaths, lead), shift_jis ? "" : ".x");
  EXPECT_EQ(ProgramArgumentsOf<char>("p a\x81 b", lead),
            shift_jis ? Words{"a\x81 b"} : Words({"a\x81", "b"}));
}

}  // namespace
