#include "text/notice_text.h"

#include <gtest/gtest.h>

namespace {

// A failure's words: its short line is "<n>.mkv: Skript nicht geschrieben".
FailureWords Failure(int n) {
  FailureWords words;
  words.name = std::to_string(n) + ".mkv";
  words.what = "Skript nicht geschrieben";
  words.long_line = "vidbinder: /v/" + words.name + ": kann das Skript nicht schreiben";
  return words;
}

std::vector<FailureWords> Failures(int count) {
  std::vector<FailureWords> failures;
  for (int at = 1; at <= count; ++at) failures.push_back(Failure(at));
  return failures;
}

std::string FailureLines(int first, int last) {
  std::string lines;
  for (int at = first; at <= last; ++at)
    lines += (lines.empty() ? "" : "\n") + std::to_string(at) + ".mkv: Skript nicht geschrieben";
  return lines;
}

NoticeState Running(std::vector<FailureWords> failures, std::string indexing,
                    std::optional<int> percent, std::size_t waiting = 0,
                    std::string waiting_video = "") {
  NoticeState state;
  state.failures = std::move(failures);
  state.indexing = std::move(indexing);
  state.percent = percent;
  state.waiting_videos = waiting;
  state.waiting_video = std::move(waiting_video);
  return state;
}

NoticeState Finished(std::vector<FailureWords> failures, std::size_t videos) {
  NoticeState state = Running(std::move(failures), "last.mkv", 100);
  state.finished = true;
  state.videos = videos;
  return state;
}

TEST(NoticeText, SaysWhatTheStartDoesThenItsOutcome) {
  const std::string details = "\nDetails: ~/.local/state/vidbinder/vidbinder.log";
  struct Case {
    const char* why;
    NoticeState state;
    std::string summary, body;
    std::optional<int> value;
    bool stays;
  } cases[] = {
      {"indexing, no percentage yet", Running({}, "clip.mkv", std::nullopt), "Vidbinder",
       "clip.mkv wird indexiert …", std::nullopt, false},
      {"indexing at 42 %", Running({}, "clip.mkv", 42), "Vidbinder",
       "clip.mkv wird indexiert: 42\u00A0%", 42, false},
      {"waiting with one video", Running({}, "", std::nullopt, 1, "clip.mkv"), "Vidbinder",
       "clip.mkv wartet: ein anderer Vidbinder indexiert gerade", std::nullopt, false},
      {"waiting with several", Running({}, "", std::nullopt, 3, "a.mkv"), "Vidbinder",
       "3 Videos warten: ein anderer Vidbinder indexiert gerade", std::nullopt, false},
      {"indexing after a failure", Running(Failures(1), "b.mkv", 7), "Vidbinder: 1 Fehler",
       "b.mkv wird indexiert: 7\u00A0%\n" + FailureLines(1, 1) + details, 7, false},
      {"one video done", Finished({}, 1), "Vidbinder", "1 Video fertig", std::nullopt, false},
      {"three videos done", Finished({}, 3), "Vidbinder", "3 Videos fertig", std::nullopt, false},
      {"three failures at the end", Finished(Failures(3), 5), "Vidbinder: 5 Videos, 3 Fehler",
       FailureLines(1, 3) + details, std::nullopt, true},
      {"the rest counted", Finished(Failures(8), 8), "Vidbinder: 8 Videos, 8 Fehler",
       FailureLines(1, 3) + "\nund 5 weitere" + details, std::nullopt, true},
      {"failures of no video", Finished(Failures(1), 0), "Vidbinder: 1 Fehler",
       FailureLines(1, 1) + details, std::nullopt, true},
  };
  NoticeLimits limits;
  limits.details = "~/.local/state/vidbinder/vidbinder.log";
  for (const Case& c : cases) {
    const NoticeText text = NoticeTextOf(c.state, limits);
    EXPECT_EQ(text.summary, c.summary) << c.why;
    EXPECT_EQ(text.body, c.body) << c.why;
    EXPECT_EQ(text.value, c.value) << c.why;
    EXPECT_EQ(text.stays, c.stays) << c.why;
  }
}

// Where no log is kept there is nothing to read more in; a layout for a
// narrower place names fewer and cuts each line to its budget.
TEST(NoticeText, TheLayoutFollowsItsLimits) {
  NoticeState state = Finished(Failures(3), 3);
  state.failures[0].what = "kein Indexer ffmsindex neben Vidbinder";
  state.failures[0].to_do = "Indexer dorthin legen";
  const NoticeText plain = NoticeTextOf(state, NoticeLimits());
  EXPECT_EQ(plain.body, "1.mkv: kein Indexer ffmsindex neben Vidbinder – Indexer dorthin legen\n" +
                            FailureLines(2, 3));
  NoticeLimits narrow;
  narrow.named = 2;
  narrow.line_budget = 60;
  narrow.width = Width::kUtf16Units;
  narrow.details = "%LOCALAPPDATA%\\Vidbinder\\vidbinder.log";
  EXPECT_EQ(NoticeTextOf(state, narrow).body,
            "1.mkv: kein Indexer f…eben Vidbinder – Indexer dorthin legen"
            "\n2.mkv: Skript nicht geschrieben\nund 1 weiterer"
            "\nDetails: %LOCALAPPDATA%\\Vidbinder\\vidbinder.log");
}

TEST(NoticeText, EscapesMakeEachToolShowTheNameAsItIs) {
  struct Case {
    const char* text;
    std::string markup, backslashes, gvariant;
  } cases[] = {
      {"plain.mkv", "plain.mkv", "plain.mkv", "'plain.mkv'"},
      {"<b>bold</b> & <a href=\"x\">", "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;",
       "<b>bold</b> & <a href=\"x\">", "'<b>bold</b> & <a href=\"x\">'"},
      {"&amp;", "&amp;amp;", "&amp;", "'&amp;'"},
      {"a\\nb \\101 end\\", "a\\nb \\101 end\\", "a\\\\nb \\\\101 end\\\\",
       "'a\\\\nb \\\\101 end\\\\'"},
      {"it's", "it's", "it's", "'it\\'s'"},
      {"line\nbreak\x1b\x7f", "line\nbreak\x1b\x7f", "line\nbreak\x1b\x7f",
       "'line\\u000abreak\\u001b\\u007f'"},
      {"F\xc5\x91.mkv", "F\xc5\x91.mkv", "F\xc5\x91.mkv", "'F\xc5\x91.mkv'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupEscaped(c.text), c.markup) << c.text;
    EXPECT_EQ(BackslashesEscaped(c.text), c.backslashes) << c.text;
    EXPECT_EQ(GVariantString(c.text), c.gvariant) << c.text;
  }
}

}  // namespace
