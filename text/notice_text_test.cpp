#include "text/notice_text.h"

#include <gtest/gtest.h>

namespace {

TEST(NoticeText, SaysWhatTheStartDoesThenItsOutcome) {
  const auto failures = [](int count) {
    std::vector<std::string> lines;
    for (int at = 1; at <= count; ++at) lines.push_back("vidbinder: /v/" + std::to_string(at));
    return lines;
  };
  struct Case {
    const char* why;
    NoticeState state;
    std::string summary, body;
    std::optional<int> value;
  } cases[] = {
      {"indexing, no percentage yet",
       {{}, "clip.mkv", std::nullopt, 0, false},
       "Vidbinder",
       "indexing clip.mkv",
       std::nullopt},
      {"indexing at 42%",
       {{}, "clip.mkv", 42, 0, false},
       "Vidbinder",
       "indexing clip.mkv: 42%",
       42},
      {"waiting",
       {{}, "", std::nullopt, 2, false},
       "Vidbinder",
       "waits for its turn, 2 videos",
       std::nullopt},
      {"waiting for one",
       {{}, "", std::nullopt, 1, false},
       "Vidbinder",
       "waits for its turn, 1 video",
       std::nullopt},
      {"indexing after a failure",
       {failures(1), "b.mkv", 7, 0, false},
       "Vidbinder: 1 failure",
       "indexing b.mkv: 7%\nvidbinder: /v/1",
       7},
      {"done", {{}, "clip.mkv", 100, 0, true}, "Vidbinder", "done", std::nullopt},
      {"three failures at the end",
       {failures(3), "c.mkv", 100, 0, true},
       "Vidbinder: 3 failures",
       "vidbinder: /v/1\nvidbinder: /v/2\nvidbinder: /v/3",
       std::nullopt},
      {"five named",
       {failures(5), "", std::nullopt, 0, true},
       "Vidbinder: 5 failures",
       "vidbinder: /v/1\nvidbinder: /v/2\nvidbinder: /v/3\nvidbinder: /v/4\nvidbinder: /v/5",
       std::nullopt},
      {"the rest counted",
       {failures(8), "", std::nullopt, 0, true},
       "Vidbinder: 8 failures",
       "vidbinder: /v/1\nvidbinder: /v/2\nvidbinder: /v/3\nvidbinder: /v/4\nvidbinder: /v/5\n"
       "and 3 more",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const NoticeText text = NoticeTextOf(c.state);
    EXPECT_EQ(text.summary, c.summary) << c.why;
    EXPECT_EQ(text.body, c.body) << c.why;
    EXPECT_EQ(text.value, c.value) << c.why;
  }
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
