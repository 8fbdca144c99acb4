#pragma once

// Whether a desktop session's display (Wayland, or X11) takes connections,
// so that a desktop tool could show a window there: WAYLAND_DISPLAY names a
// socket (in XDG_RUNTIME_DIR unless it is a path), DISPLAY an X server (a
// local socket, or a TCP port of localhost or an address). A stale DISPLAY,
// whose server is gone, is no display. A form this cannot check (another
// host's name, a launchd path) counts as one.
bool DesktopDisplayReachable();
