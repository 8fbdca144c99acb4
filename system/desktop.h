#pragma once

// The desktop a start without a terminal talks to: whether its display
// answers, and the start's one notification.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "text/notice_text.h"
#include "text/text_rules.h"

// Whether a desktop session's display (Wayland, or X11) answers, so that a
// desktop tool could show a window there: WAYLAND_DISPLAY names a socket
// (in XDG_RUNTIME_DIR unless it is a path), DISPLAY an X server (a local
// socket, or a TCP port of localhost or an address). The server must answer
// the first request of its protocol within a second and a half: a stale
// DISPLAY, whose server is gone, and a stopped or wedged server, which still
// has connections queued for it but would keep a dialog tool waiting for
// ever, are no display; so is a display number out of range. A form this
// cannot check (another host's name, a launchd path) counts as one.
bool DesktopDisplayReachable();

// The one desktop notification of a start: shown once, then replaced in
// place, never one popup per change. Tried in order: the notification
// server's own call through gdbus (which tells whether the server reads
// markup, and carries the percentage as the "value" hint), notify-send
// with --print-id and --replace-id, and, for the last word of a start
// only, zenity --notification, which cannot replace. Each tool runs beside
// the start, one at a time, and is given a few seconds, then killed; a way
// that failed or hung is not tried again.
class DesktopNotice {
 public:
  explicit DesktopNotice(const PathSyntax& syntax) : syntax_(syntax) {}

  // text is to be shown in place of what was shown before; it replaces any
  // text still waiting. Shown at once where nothing is being shown and the
  // last show began kShowInterval ago, else later, by KeepUp. Never waits.
  void Offer(const NoticeText& text);
  // Looks after the show under way, and begins the waiting one once its
  // time has come. Never waits.
  void KeepUp();
  // Shows text now, after the show under way: the start's last word
  // (final: it stays until dismissed where it tells of failures), or what
  // must be out before the start waits where nobody keeps up. Waits for
  // the tools, each at most its patience.
  void ShowNow(const NoticeText& text, bool final);

 private:
  enum class Way { kGdbus, kNotifySend, kZenity, kNone };
  struct Show {
    NoticeText text;
    bool final = false;
  };
  // Starts the next tool of the show under way, way after way, until one
  // starts or none is left.
  void StartTool();
  // Takes the end of the show's tool and goes on with the show.
  void Took(const platform::Result<platform::ToolEnd>& end);
  // Starts the tool of that name found on the search path; false where
  // there is none, or it could not start.
  bool Started(const std::string& name, const std::vector<std::string>& words, bool keep_output);
  void NextWay();

  PathSyntax syntax_;
  Way way_ = Way::kGdbus;
  bool hung_ = false;         // a tool had to be killed
  std::uint32_t id_ = 0;      // the server's number for the notification; 0: none yet
  bool reads_markup_ = true;  // the server reads the body as markup
  bool capabilities_known_ = false;
  std::optional<Show> showing_;                // the show under way
  std::optional<platform::StartedTool> tool_;  // its tool, while it runs
  std::chrono::steady_clock::time_point tool_started_;
  std::optional<Show> waiting_;                                     // the text to show next
  std::optional<std::chrono::steady_clock::time_point> last_show_;  // when one last began
};
