#pragma once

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
