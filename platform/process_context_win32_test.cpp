// The Win32 program context on the real system: arguments from a real
// command line, the program's own path, the current directory and full
// paths. Some answers depend on the ANSI code page; the tests run once
// under code page 1252 and once under the double-byte code page 932.
#include "platform/process_context.h"

#include <gtest/gtest.h>

#include "platform/code_page_win32.h"
#include "tests/text_fixtures.h"
#include "tests/win32/test_support.h"

namespace {

using platform::Argument;
using platform::win32::ExactAnsiOf;
using platform::win32::WideFromAnsi;

// Writes into the file named by its argument what the program learns of
// itself: its own path, then per argument "1" (spelled) or "0" and its
// bytes; each field ended by a null byte.
int ReportContext(const std::string& report_file) {
  std::string report = platform::OwnProgramPath().value_or("") + '\0';
  for (const Argument& argument : platform::ProgramArguments(0, nullptr))
    report += (argument.spelled ? "1" : "0") + argument.bytes + '\0';
  win32_test::WriteFileBytes(report_file, report);
  return 0;
}
const bool kContextRole = win32_test::AddChildRole("context", ReportContext);

// What a copy of this test program at program_path reports when started
// with arguments (UTF-16, as a user's shell passes them).
struct ContextReport {
  bool reported = false;
  std::string own_path;
  std::vector<Argument> arguments;
};

ContextReport ReportedContext(const std::wstring& program_path, const std::wstring& arguments) {
  const win32_test::ScratchFolder scratch("platform-context");
  const std::string report_file = scratch.path() + "report";
  ContextReport report;
  const std::optional<DWORD> exit_code = win32_test::RunWideAsChild(
      "context:" + report_file, L"\"" + program_path + L"\" " + arguments);
  const std::optional<std::string> bytes = win32_test::ReadFileBytes(report_file);
  if (exit_code != 0u || !bytes) return report;
  report.reported = true;
  const std::vector<std::string> fields = SplitAtNul(*bytes);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i == 0)
      report.own_path = fields[0];
    else
      report.arguments.push_back(fields[i][0] == '1'
                                     ? Argument::Spelled(fields[i].substr(1), "")
                                     : Argument::Unspelled(fields[i].substr(1), ""));
  }
  return report;
}

std::wstring OwnPathWide() { return platform::win32::OwnModuleFileNameWide().value_or(L""); }

// The short name that Windows lists for the file or folder at path.
std::wstring ShortNameOf(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  EXPECT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  return found.cAlternateFileName;
}

void MakeEmptyFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Makes folder the current directory while it lives.
class InDirectory {
 public:
  explicit InDirectory(const std::wstring& folder) {
    previous_.resize(GetCurrentDirectoryW(0, nullptr));
    previous_.resize(GetCurrentDirectoryW(static_cast<DWORD>(previous_.size()), previous_.data()));
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str())) << GetLastError();
  }
  ~InDirectory() { SetCurrentDirectoryW(previous_.c_str()); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::wstring previous_;
};

bool Western() { return GetACP() != 932; }

TEST(Win32Arguments, SplitFromTheUtf16CommandLineAndSpelledOneByOne) {
  const bool western = Western();
  const struct {
    std::wstring arguments;
    std::vector<Argument> expected;
  } cases[] = {
      {L"", {}},
      {L"\"\"", {}},
      {L"\"\" \"C:\\my videos\\a b.mpg\"  second\t", {{"C:\\my videos\\a b.mpg"}, {"second"}}},
      // Relative and unfolded paths stay as given: making them full is the
      // caller's business.
      {L"clip.mkv .\\a\\..\\clip.mkv. \\v\\clip.mkv C:clip.mkv",
       {{"clip.mkv"}, {".\\a\\..\\clip.mkv."}, {"\\v\\clip.mkv"}, {"C:clip.mkv"}}},
      // Names the code page holds come through exactly; others, with nothing
      // of that name to take a short name from, are marked.
      {L"C:\\v\\\u00c4\u00e4.mkv",
       {western ? Argument{"C:\\v\\\xc4\xe4.mkv"} : Argument::Unspelled("C:\\v\\Aa.mkv", "")}},
      {L"C:\\v\\F\u0151.mkv",
       {western ? Argument::Unspelled("C:\\v\\Fo.mkv", "")
                : Argument::Unspelled("C:\\v\\F?.mkv", "")}},
      // A double-byte character whose second byte is a backslash.
      {L"C:\\v\\\u8868.mkv",
       {western ? Argument::Unspelled("C:\\v\\?.mkv", "") : Argument{"C:\\v\\\x95\\.mkv"}}},
      // A full-width quote is one character of one argument, whatever the
      // code page makes of it.
      {L"\"C:\\v\\a\uff02 b.mkv\" c",
       {western ? Argument::Unspelled("C:\\v\\a\" b.mkv", "") : Argument{"C:\\v\\a\xfa\x57 b.mkv"},
        {"c"}}},
  };
  for (const auto& c : cases) {
    const ContextReport report = ReportedContext(OwnPathWide(), c.arguments);
    ASSERT_TRUE(report.reported);
    ASSERT_EQ(report.arguments.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(report.arguments[i].bytes, c.expected[i].bytes) << i;
      EXPECT_EQ(report.arguments[i].spelled, c.expected[i].spelled) << report.arguments[i].bytes;
    }
  }
}

// Under code page 1252 the ANSI command line turns U+FF02 into a plain
// quote and splits differently; the argument is still the one file, by its
// short name where the code page cannot spell it.
TEST(Win32Arguments, NameWithAFullWidthQuoteIsSpelledByItsShortName) {
  const win32_test::ScratchFolder scratch;
  const std::wstring folder = WideFromAnsi(scratch.path());
  const std::wstring name = L"a\uff02 b.mkv";
  MakeEmptyFile(folder + name);
  const std::optional<std::string> exact = ExactAnsiOf(name);
  const std::string spelled_name = exact ? *exact : *ExactAnsiOf(ShortNameOf(folder + name));
  ASSERT_FALSE(spelled_name.empty());

  const ContextReport full = ReportedContext(OwnPathWide(), L"\"" + folder + name + L"\"");
  ASSERT_TRUE(full.reported);
  ASSERT_EQ(full.arguments.size(), 1u);
  EXPECT_EQ(full.arguments[0].bytes, scratch.path() + spelled_name);
  EXPECT_TRUE(full.arguments[0].spelled);

  const InDirectory in_folder(folder);  // the child's current directory too
  const ContextReport relative = ReportedContext(OwnPathWide(), L"\"" + name + L"\"");
  ASSERT_TRUE(relative.reported);
  ASSERT_EQ(relative.arguments.size(), 1u);
  EXPECT_EQ(relative.arguments[0].bytes, spelled_name);
  EXPECT_TRUE(relative.arguments[0].spelled);
}

TEST(Win32ModulePath, OwnProgramPathIsTheModuleFileName) {
  EXPECT_EQ(WideFromAnsi(platform::OwnProgramPath().value_or("")), OwnPathWide());
}

// A folder path longer than the 260 bytes of the first buffer. Windows
// starts no program from a path of more than 260 characters, but under a
// double-byte code page far fewer characters fill 260 bytes.
TEST(Win32ModulePath, ProgramInAFolderOfMoreThanMaxPathBytes) {
  if (Western()) GTEST_SKIP() << "needs a double-byte code page; runs under code page 932";
  const win32_test::ScratchFolder scratch;
  std::wstring folder = WideFromAnsi(scratch.path());
  while (folder.size() < 180) {
    folder += L"\u8868\u8868\u8868\u8868\u8868\u8868\u8868\u8868\u8868\u8868\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
  }
  const std::wstring program = folder + L"program.exe";
  ASSERT_TRUE(CopyFileW(OwnPathWide().c_str(), program.c_str(), FALSE));

  const ContextReport report = ReportedContext(program, L"clip.mkv");
  ASSERT_TRUE(report.reported);
  EXPECT_GT(report.own_path.size(), static_cast<std::size_t>(MAX_PATH + 1));
  EXPECT_EQ(WideFromAnsi(report.own_path), program);
}

// A program in a folder the code page cannot spell knows its own path by
// the folder's short name, never by a look-alike (some other folder).
TEST(Win32ModulePath, ProgramInAFolderTheCodePageCannotSpell) {
  const win32_test::ScratchFolder scratch;
  const std::wstring folder = WideFromAnsi(scratch.path()) + L"F\u0151lder \u0416";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring program = folder + L"\\program.exe";
  ASSERT_TRUE(CopyFileW(OwnPathWide().c_str(), program.c_str(), FALSE));

  const ContextReport report = ReportedContext(program, L"");
  ASSERT_TRUE(report.reported);
  EXPECT_EQ(report.own_path, scratch.path() + *ExactAnsiOf(ShortNameOf(folder)) + "\\program.exe");
}

// The current directory with a separator at its end, as the system spells it.
std::string CurrentFolder() {
  std::string folder(GetCurrentDirectoryA(0, nullptr), '\0');
  folder.resize(GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data()));
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

TEST(Win32Paths, FullPathOfFoldsAsWindowsDoes) {
  const std::string here = CurrentFolder();
  ASSERT_EQ(platform::CurrentFolder().value_or("") + "\\", here);
  const bool western = Western();
  const struct {
    std::string relative;
    std::optional<std::string> full;
  } cases[] = {
      {"clip.mkv", here + "clip.mkv"},
      {".\\a\\..\\clip.mkv", here + "clip.mkv"},
      {"\\v\\clip.mkv", here.substr(0, 2) + "\\v\\clip.mkv"},
      {"C:clip.mkv", here[0] == 'C' ? here + "clip.mkv" : "C:\\clip.mkv"},
      {"C:\\v\\.\\a\\..\\clip.mkv. ", "C:\\v\\clip.mkv"},
      {"C:/v/clip.mkv", "C:\\v\\clip.mkv"},
      {"\\\\server\\share\\a\\..\\clip.mkv", "\\\\server\\share\\clip.mkv"},
      // The second byte of a double-byte character is no separator.
      {western ? "C:\\v\\\xe4.mkv" : "C:\\v\\\x95\\.mkv",
       western ? "C:\\v\\\xe4.mkv" : "C:\\v\\\x95\\.mkv"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FullPathOf(c.relative), c.full) << c.relative;
}

// Where the code page cannot spell a folder's name, the current directory
// and the full paths in it take its short name.
TEST(Win32Paths, CurrentDirectoryAndFullPathsTakeShortNames) {
  const win32_test::ScratchFolder scratch;
  const std::wstring folder = WideFromAnsi(scratch.path()) + L"F\u0151lder \u0416 long name";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::string spelled = scratch.path() + *ExactAnsiOf(ShortNameOf(folder));

  const InDirectory in_folder(folder);
  EXPECT_EQ(platform::CurrentFolder(), spelled);
  EXPECT_EQ(platform::FullPathOf("clip.mkv"), spelled + "\\clip.mkv");
  EXPECT_EQ(platform::FullPathOf("..\\clip.mkv"), scratch.path() + "clip.mkv");
}

TEST(Win32Environment, VariablesAreTheirValuesOrUnset) {
  const std::string name = "PLATFORM_TEST_" + std::to_string(GetCurrentProcessId());
  const std::string values[] = {
      "", "a value", " \t\"x\" ", Western() ? "Gr\xfc\xdf" : "\x95\\", std::string(5000, 'v'),
  };
  ASSERT_EQ(platform::EnvironmentVariable(name), std::nullopt);
  for (const std::string& value : values) {
    platform::SetEnvironmentValue(name, value);
    EXPECT_EQ(platform::EnvironmentVariable(name), value) << value.size();
  }
  platform::SetEnvironmentValue(name, std::nullopt);
  EXPECT_EQ(platform::EnvironmentVariable(name), std::nullopt);
}

// %LOCALAPPDATA% may hold a name the ANSI code page cannot spell.
TEST(Win32Environment, APathFromTheEnvironmentKeepsEveryCharacter) {
  const std::wstring name = L"PLATFORM_TEST_PATH_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(SetEnvironmentVariableW(name.c_str(), L"C:\\Users\\F\u0151 \u8868\\AppData"));
  const std::string ansi_name = "PLATFORM_TEST_PATH_" + std::to_string(GetCurrentProcessId());
  const std::optional<platform::ExactPath> path = platform::EnvironmentPath(ansi_name);
  SetEnvironmentVariableW(name.c_str(), nullptr);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->text, "C:\\Users\\F\xC5\x91 \xE8\xA1\xA8\\AppData");
  EXPECT_FALSE(platform::EnvironmentPath(ansi_name));
  EXPECT_EQ(platform::ProcessId(), GetCurrentProcessId());
}

}  // namespace
