#pragma once

// The text of the one desktop notification a start keeps up to date, and
// the escapes that make the tools which carry it show each name as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a start has to tell on the desktop.
struct NoticeState {
  std::vector<std::string> failures;  // the reason line of each, in order
  std::string indexing;               // the video being indexed, or ""
  std::optional<int> percent;         // its indexer's last percentage
  std::size_t waiting_videos = 0;     // waits for its turn with that many; 0: does not wait
  bool finished = false;              // the start has done all it will do
};

// The notification: a summary line (no name in it) and a body of lines
// separated by "\n", and the percentage for a server's progress bar.
struct NoticeText {
  std::string summary;
  std::string body;
  std::optional<int> value;
};

// How many failures the body names; the rest are counted.
constexpr std::size_t kFailuresNamed = 5;

// "Vidbinder: 3 videos failed" with the first five reason lines and "and
// 2 more"; while it runs, what it does ("indexing clip.mkv: 42%", "waits
// for its turn, 2 videos") above the failures so far; at the end without
// failures, "done".
NoticeText NoticeTextOf(const NoticeState& state);

// text for a body read as markup: "&", "<" and ">" as entities.
std::string MarkupEscaped(std::string_view text);

// text for a tool that reads C escapes in it (GLib's g_strcompress, as
// zenity does in its text and notify-send in its body): every "\" doubled.
std::string BackslashesEscaped(std::string_view text);

// text as a string in GVariant's text form, in single quotes ("'it\'s'"),
// as gdbus reads its arguments; control bytes as "\uXXXX". text is UTF-8.
std::string GVariantString(std::string_view text);
