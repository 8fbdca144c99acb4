// POSIX has no notification area: a desktop's notifications go through its
// own tools (system/desktop_notice.cpp).
#include "platform/notification_area.h"

namespace platform {

bool ShowAreaNotice(const AreaNotice&, std::chrono::milliseconds) { return false; }

}  // namespace platform
