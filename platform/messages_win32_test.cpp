// The Win32 message boxes, found on the desktop and answered as a user
// would; the default beep and the debug output of a child process, read
// from Wine's trace where win32_test::BeepTrace and DebugOutputTrace can.
#include "platform/messages.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "tests/win32/test_support.h"

namespace {

using win32_test::MessageBoxView;

// Waits on another thread for this process's message box, looks at it and
// presses the answer button the way a click does.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int answer) : thread_([this, answer] { Answer(answer); }) {}
  ~BoxAnswerer() {
    if (thread_.joinable()) thread_.join();
  }
  // The box as it was seen; nullopt when none appeared.
  std::optional<MessageBoxView> Seen() {
    thread_.join();
    return seen_;
  }

 private:
  void Answer(int answer) {
    for (int tries = 0; tries < 500; ++tries) {
      const std::vector<HWND> boxes = win32_test::MessageBoxesOf(GetCurrentProcessId());
      if (!boxes.empty()) {
        seen_ = win32_test::ViewOf(boxes[0]);
        win32_test::PressButton(boxes[0], answer);
        return;
      }
      Sleep(20);
    }
  }

  std::optional<MessageBoxView> seen_;
  std::thread thread_;
};

TEST(Win32Boxes, NoticeHasItsTextAndOnlyAnOkButton) {
  BoxAnswerer user(IDOK);
  const platform::BoxAnswer closed = platform::ShowMessageBox(
      "Caption \xe4", "Line one.\rLine two with \"quotes\" and a tab\t.", platform::Buttons::kOk);
  const std::optional<MessageBoxView> seen = user.Seen();
  ASSERT_TRUE(seen) << "no box appeared";
  EXPECT_EQ(closed, platform::BoxAnswer::kYes);
  EXPECT_EQ(seen->caption, "Caption \xe4");
  EXPECT_EQ(seen->text, "Line one.\rLine two with \"quotes\" and a tab\t.");
  EXPECT_TRUE(seen->ok);
  EXPECT_FALSE(seen->cancel || seen->yes || seen->no);
  EXPECT_FALSE(seen->icon);
}

TEST(Win32Boxes, QuestionIsYesOnlyForTheYesButton) {
  const std::string caption = "A question";
  const std::string text = "Found a script.\rStart only the wrapper?";
  for (const int answer : {IDYES, IDNO}) {
    BoxAnswerer user(answer);
    const platform::BoxAnswer yes =
        platform::ShowMessageBox(caption, text, platform::Buttons::kYesNo);
    const std::optional<MessageBoxView> seen = user.Seen();
    ASSERT_TRUE(seen) << "no box appeared";
    EXPECT_EQ(yes, answer == IDYES ? platform::BoxAnswer::kYes : platform::BoxAnswer::kNo);
    EXPECT_EQ(seen->caption, caption);
    EXPECT_EQ(seen->text, text);
    EXPECT_TRUE(seen->yes && seen->no);
    EXPECT_FALSE(seen->ok || seen->cancel);
    EXPECT_FALSE(seen->icon);
  }
}

// The child: beeps as often as its argument says.
int Beep(const std::string& count) {
  for (int beeps = std::stoi(count); beeps > 0; --beeps)
    if (!platform::SystemBeep()) return 1;
  return 0;
}
const bool kBeepRole = win32_test::AddChildRole("beeps", Beep);

// Without a count of beeps the beep and crash tests prove much less; under
// Wine it must be there.
TEST(Win32Beeps, EachSystemBeepIsTheDefaultBeep) {
  if (!win32_test::BeepTrace::Available()) {
    ASSERT_FALSE(win32_test::BeepTrace::UnderWine())
        << "under Wine, run the tests through cmake/wine-run.sh so that beeps can be counted";
    GTEST_SKIP() << "beeps can be counted only under Wine";
  }
  for (const int beeps : {0, 1, 2}) {
    const win32_test::ChildRun run = win32_test::RunWideAsChildCountingBeeps(
        "beeps:" + std::to_string(beeps), win32_test::OwnCommandLine());
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.beeps, beeps);
  }
}

// Lines with blanks, quotes, backslashes, control characters and
// characters beyond ASCII, some beyond the code page, given in UTF-8 as the
// program spells its lines; and one far longer than Wine's trace keeps.
std::vector<std::string> DiagnosticLines() {
  return {
      "could not write C:\\v\\clip.mkv.avs: Access denied",
      "  two  blanks\tand a tab, \"quoted\", back\\\\slashes\\ ",
      "Gr\xC3\xBC\xC3\x9F"
      "e F\xC5\x91 \xE8\xA1\xA8\\\xE3\x81\x82 end",
      "line\r\nbreak",
      "",
      "\x01\x1f\x7f",
      std::string(400, 'x'),
  };
}

int WriteDiagnostics(const std::string&) {
  for (const std::string& line : DiagnosticLines()) platform::WriteDiagnostic(line);
  return 0;
}
const bool kDiagnosticsRole = win32_test::AddChildRole("diagnostics", WriteDiagnostics);

// The lines as the debug output is to show them: what the code page lacks
// written out by its code.
std::vector<std::string> ShownDiagnosticLines() {
  std::vector<std::string> lines = DiagnosticLines();
  lines[2] = GetACP() == 932 ? "Gr\\u00fc\\u00dfe F\\u0151 \xE8\xA1\xA8\\\xE3\x81\x82 end"
                             : "Gr\xC3\xBC\xC3\x9F"
                               "e F\\u0151 \\u8868\\\\u3042 end";
  return lines;
}

// Each line reaches the debug output whole, as the wide call takes it, and
// no name in it turns into the code page's look-alike of it, which is what
// a viewer would show.
TEST(Win32Diagnostics, EachLineGoesToTheDebugOutputWithoutALookAlike) {
  if (!win32_test::DebugOutputTrace::Available())
    GTEST_SKIP() << "debug output can be read only under Wine, started by cmake/wine-run.sh";
  const win32_test::DebugOutputTrace trace;
  DWORD process_id = 0;
  ASSERT_EQ(
      win32_test::RunWideAsChild("diagnostics", win32_test::OwnCommandLine(), 30000, &process_id),
      0u);
  const std::vector<win32_test::DebugOutputTrace::Line> lines = trace.LinesOf(process_id);
  const std::vector<std::string> expected = ShownDiagnosticLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
    EXPECT_EQ(lines[i].utf8, expected[i]) << i;
    EXPECT_TRUE(lines[i].whole) << i;
  }
  // The trace keeps only the start of a long line, and says so.
  EXPECT_FALSE(lines.back().whole);
  EXPECT_GT(lines.back().utf8.size(), 200u);
  EXPECT_EQ(expected.back().rfind(lines.back().utf8, 0), 0u);
}

}  // namespace
