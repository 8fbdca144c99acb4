#pragma once

// The text of the one desktop notification a start keeps up to date, and
// the escapes that make the tools which carry it show each name as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/failure_words.h"

// What a start has to tell on the desktop.
struct NoticeState {
  std::vector<FailureWords> failures;  // the words of each, in order
  std::string indexing;                // the name of the video being indexed (UTF-8), or ""
  std::optional<int> percent;          // its indexer's last percentage
  // Waits for its turn with that many videos (0: does not wait), the next
  // of them named (UTF-8).
  std::size_t waiting_videos = 0;
  std::string waiting_video;
  bool finished = false;   // the start has done all it will do
  std::size_t videos = 0;  // at the end: the videos it took, failed ones included
};

// How a notice is laid out for where it is shown.
struct NoticeLimits {
  // How many failures are named, one line each; the rest are counted. A
  // desktop banner shows about four lines, a Windows balloon holds 255
  // UTF-16 units: three named, "und 12 weitere" and the details fit both.
  std::size_t named = 3;
  std::size_t line_budget = kShortLineBudget;  // per failure's line
  Width width = Width::kCharacters;
  // Where to read more, the log's path as the user reads it
  // ("~/.local/state/vidbinder/vidbinder.log"); "" where no log is kept.
  std::string details;
};

// The notification, in UTF-8: a summary line (no name in it) and a body
// of lines separated by "\n", the percentage for a server's progress
// bar, and whether it stays until the user closes it (the last word of a
// start with failures) or goes away by itself.
struct NoticeText {
  std::string summary;
  std::string body;
  std::optional<int> value;
  bool stays = false;
};

// While it runs, what the start does ("clip.mkv wird indexiert: 42 %",
// "3 Videos warten: ein anderer Vidbinder indexiert gerade") above the
// failures so far, counted in the summary ("Vidbinder: 2 Fehler"); at the
// end, "3 Videos fertig" where nothing failed, else the failures under
// "Vidbinder: 5 Videos, 2 Fehler". The failures: the first named, each by
// its short line, then "und 4 weitere" and "Details: <log>".
NoticeText NoticeTextOf(const NoticeState& state, const NoticeLimits& limits);

// text for a body read as markup: "&", "<" and ">" as entities.
std::string MarkupEscaped(std::string_view text);

// text for a tool that reads C escapes in it (GLib's g_strcompress, as
// zenity does in its text and notify-send in its body): every "\" doubled.
std::string BackslashesEscaped(std::string_view text);

// text as a string in GVariant's text form, in single quotes ("'it\'s'"),
// as gdbus reads its arguments; control bytes as "\uXXXX". text is UTF-8.
std::string GVariantString(std::string_view text);
