// End to end on Windows: the one notice in the notification area that a
// start with failures leaves beside its beeps, German, the failures named
// one short line each, the file's name first, then where to read more. A
// start without failure shows none. The harness reads each notice from
// Wine's trace of the calls that fill it and closes it once it is up,
// unless the row leaves it to go by itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

const std::string kDetails = "Details: %LOCALAPPDATA%\\Vidbinder\\vidbinder.log";
const std::string kEllipsis = "\xE2\x80\xA6";

// The notices are read from Wine's trace of the program's calls.
class EndToEndWindowsNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Harness::BeepsObservable()) return;
    if (TracingRequired()) FAIL() << "calls can be traced only under Wine, started by wine-run.sh";
    GTEST_SKIP() << "calls can be traced only under Wine, started by cmake/wine-run.sh";
  }
};

std::string Joined(const Words& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

Words LinesOf(const std::string& text) {
  Words lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// The UTF-16 units of a UTF-8 text, as the balloon's fields count them.
std::size_t Units(const std::string& utf8) {
  return static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0));
}

// The run showed exactly one notice, as a whole, and took it away again.
::testing::AssertionResult OneNotice(const ProgramRun& run) {
  if (run.notices.size() != 1)
    return ::testing::AssertionFailure() << run.notices.size() << " notices instead of one";
  if (!run.notices[0].whole)
    return ::testing::AssertionFailure() << "the trace cut the notice: " << run.notices[0].body;
  if (!run.notices[0].removed) return ::testing::AssertionFailure() << "the notice stayed";
  return ::testing::AssertionSuccess();
}

TEST_F(EndToEndWindowsNotice, AStartWithFailuresShowsOneNoticeThatNamesThem) {
  struct Case {
    const char* why;
    Words missing;  // videos given that are not there
    Words empty_folders;
    std::string title;
    Words lines;  // before the details line
    Words environment = {};
    bool details = true;
  } const cases[] = {
      {"one",
       {"Urlaub am See 2024.mkv"},
       {},
       "Vidbinder: 1 Fehler",
       {"Urlaub am See 2024.mkv: nicht gefunden – Namen prüfen"}},
      {"three, a folder named by its own name",
       {"a.mkv", "c.mkv"},
       {"Ferien"},
       "Vidbinder: 3 Fehler",
       {"a.mkv: nicht gefunden – Namen prüfen", "c.mkv: nicht gefunden – Namen prüfen",
        "Ferien: kein Video darin – Videos direkt hineinlegen"}},
      {"more than are named",
       {"1.mkv", "2.mkv", "3.mkv", "4.mkv", "5.mkv", "6.mkv"},
       {},
       "Vidbinder: 6 Fehler",
       {"1.mkv: nicht gefunden – Namen prüfen", "2.mkv: nicht gefunden – Namen prüfen",
        "3.mkv: nicht gefunden – Namen prüfen", "und 3 weitere"}},
      {"no log kept: no line that names it",
       {"clip.mkv"},
       {},
       "Vidbinder: 1 Fehler",
       {"clip.mkv: nicht gefunden – Namen prüfen"},
       {"LOCALAPPDATA"},
       false},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    Words arguments;
    for (const std::string& name : c.missing) arguments.push_back(h.VideoDir() + name);
    for (const std::string& name : c.empty_folders) {
      h.MakeDir(h.VideoDir() + name);
      arguments.push_back(h.VideoDir() + name + "\\");
    }
    StartConditions conditions;
    conditions.environment = c.environment;
    const ProgramRun run = h.Run(arguments, false, conditions);
    EXPECT_TRUE(EndedWithBeeps(run, static_cast<int>(arguments.size()))) << c.why;
    ASSERT_TRUE(OneNotice(run)) << c.why;
    EXPECT_EQ(run.notices[0].title, c.title) << c.why;
    Words lines = c.lines;
    if (c.details) lines.push_back(kDetails);
    EXPECT_EQ(run.notices[0].body, Joined(lines)) << c.why;
  }
}

// A long name is too long for the balloon's line: it loses its middle, its
// start and its extension kept, and so, where still needed, does what
// failed, the end of the system's reason kept.
TEST_F(EndToEndWindowsNotice, ALongLineLosesItsMiddlesAndKeepsTheNameAndTheReasonsEnd) {
  Harness h;
  const UsualTools tools(h);
  const std::string name = "Hochzeit von Anna und Bernd im Sommer 2024, Teil 1 von 3.mkv";
  const std::string video = h.AddVideo(name);
  h.MakeDir(video + ".avs");  // the script cannot be written
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  ASSERT_TRUE(OneNotice(run));
  const Words lines = LinesOf(run.notices[0].body);
  ASSERT_EQ(lines.size(), 2u) << run.notices[0].body;
  const std::string& line = lines[0];
  EXPECT_LE(Units(line), 63u) << line;
  const std::size_t cut = line.find(kEllipsis);
  ASSERT_NE(cut, std::string::npos) << line;
  EXPECT_EQ(line.rfind(name.substr(0, cut), 0), 0u) << line;
  EXPECT_GE(cut, 10u) << line;
  EXPECT_NE(line.find(".mkv: Skript", cut), std::string::npos) << line;
  // The system's reason keeps its end after what failed lost its middle.
  const std::size_t last_cut = line.rfind(kEllipsis);
  EXPECT_GT(last_cut, cut) << line;
  EXPECT_GE(line.size() - last_cut - kEllipsis.size(), 6u) << line;
  EXPECT_EQ(lines[1], kDetails);
}

// A start that succeeds, or only shows its box, shows nothing more.
TEST_F(EndToEndWindowsNotice, AStartWithoutFailureShowsNoNotice) {
  struct Case {
    const char* why;
    bool with_video;
  } const cases[] = {
      {"a video indexed and wrapped", true},
      {"no argument: the box only", false},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    Words arguments;
    if (c.with_video) arguments.push_back(h.AddVideo("clip.mkv"));
    const ProgramRun run = h.Run(arguments);
    EXPECT_TRUE(run.ended) << c.why;
    EXPECT_EQ(run.beeps, 0) << c.why;
    EXPECT_EQ(run.notices.size(), 0u) << c.why;
    EXPECT_EQ(run.boxes.size(), c.with_video ? 0u : 1u) << c.why;
  }
}

// Nobody closes it: the program keeps it up a few seconds, then takes it
// away and ends by itself. Wine's notification area says nothing of the
// balloon in that time, so the program's own bound ends it.
TEST_F(EndToEndWindowsNotice, ANoticeNobodyClosesGoesByItselfWithinItsTime) {
  Harness h;
  const UsualTools tools(h);
  StartConditions left_up;
  left_up.notice_left_up = true;
  const ULONGLONG began = GetTickCount64();
  const ProgramRun run = h.Run({h.VideoDir() + "clip.mkv"}, false, left_up);
  const ULONGLONG took_ms = GetTickCount64() - began;
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_TRUE(OneNotice(run));
  EXPECT_GE(took_ms, 3000u);
  // 10 s up, and time for Wine to start the program and end it.
  EXPECT_LE(took_ms, 15000u);
}

// The notice is UTF-16: a name keeps every letter, also those the ANSI
// code page lacks (code page 932 spells no umlaut, 1252 no o with a double
// acute).
TEST_F(EndToEndWindowsNotice, ANameTheCodePageCannotSpellKeepsItsLettersInTheNotice) {
  Harness h;
  const UsualTools tools(h);
  const std::wstring name = L"Gr\u00FC\u00DFe aus F\u0151.mkv";
  const std::string utf8_name =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus F\xC5\x91.mkv";
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, h.VideoDir().c_str(), -1, folder.data(), MAX_PATH) - 1));
  const ProgramRun run = h.RunWide({folder + name});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  ASSERT_TRUE(OneNotice(run));
  EXPECT_EQ(run.notices[0].title, "Vidbinder: 1 Fehler");
  const Words lines = LinesOf(run.notices[0].body);
  ASSERT_EQ(lines.size(), 2u) << run.notices[0].body;
  EXPECT_EQ(lines[0].rfind(utf8_name + ": ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], kDetails);
}

}  // namespace
}  // namespace e2e
