#pragma once

// A notice in the notification area (the corner of Windows' taskbar): a
// balloon with the warning icon, put up by a program without a window of
// its own. POSIX has no such area.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// What the balloon's fields hold, in UTF-16 units without their final
// null (szInfoTitle and szInfo): a longer text is cut at its end.
inline constexpr std::size_t kAreaNoticeTitleUnits = 63;
inline constexpr std::size_t kAreaNoticeBodyUnits = 255;

// The class of the message-only window that owns the notice's icon, by
// which a test finds the window (of its own program's process) to close it.
inline constexpr wchar_t kAreaNoticeWindowClass[] = L"NotificationAreaNotice";

// The notice's texts, in UTF-8 (exact spellings, as platform::ExactOf
// gives them).
struct AreaNotice {
  std::string tip;    // the icon's tooltip
  std::string title;  // the balloon's first line
  std::string body;   // its lines, separated by "\n"
};

// Shows notice as a balloon with the warning icon and no sound of its own,
// and keeps it up until the shell says it has gone (it timed out, or the
// user clicked or closed it), its window is sent WM_CLOSE, or longest has
// passed; then takes the icon away and returns true. false at once where
// there is no notification area to show it in (POSIX; a Windows session
// without a taskbar).
bool ShowAreaNotice(const AreaNotice& notice, std::chrono::milliseconds longest);

}  // namespace platform
