#pragma once

#include <cstdint>
#include <string>

#include "text/notice_text.h"
#include "text/text_rules.h"

// The one desktop notification of a start: shown once, then replaced in
// place, never one popup per change. Tried in order: the notification
// server's own call through gdbus (which tells whether the server reads
// markup, and carries the percentage as the "value" hint), notify-send
// with --print-id and --replace-id, and, for the last word of a start
// only, zenity --notification, which cannot replace. Each tool is given a
// few seconds, then killed; a way that failed or hung is not tried again.
class DesktopNotice {
 public:
  explicit DesktopNotice(const PathSyntax& syntax) : syntax_(syntax) {}

  // Shows text in place of what was shown before. final: the start's last
  // word, which stays until the user dismisses it when it tells of
  // failures.
  void Show(const NoticeText& text, bool final);

 private:
  enum class Way { kGdbus, kNotifySend, kZenity, kNone };
  bool WithGdbus(const NoticeText& text, bool final);
  bool WithNotifySend(const NoticeText& text, bool final);
  bool WithZenity(const NoticeText& text);
  // Runs the tool of that name found on the search path; its exit code 0,
  // with what it wrote in *output.
  bool Ran(const std::string& name, const std::vector<std::string>& words, std::string* output);

  PathSyntax syntax_;
  Way way_ = Way::kGdbus;
  bool hung_ = false;         // a tool had to be killed
  std::uint32_t id_ = 0;      // the server's number for the notification; 0: none yet
  bool reads_markup_ = true;  // the server reads the body as markup
  bool capabilities_known_ = false;
};
