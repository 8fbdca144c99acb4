#!/bin/sh
# Runs one Windows program under Wine for the build and its tests, quietly:
#   wine-run.sh STATE_DIR PROGRAM [ARGUMENT...]
# STATE_DIR, inside the build folder, holds the Wine prefix (made on first
# use), a lock, and the name of the X display of the current Wine session.
#
# The program's standard error goes to a file that is named to it in
# WINE_RUN_STDERR while it runs. The prefix limits Wine's relay trace to
# MessageBeep, OutputDebugStringW, Shell_NotifyIconW and lstrcpynW, so a
# test that starts a program with WINEDEBUG=+relay finds each of its beeps
# as a line "Call user32.MessageBeep" in that file, each of its wide debug
# lines as a call of OutputDebugStringW, and each notice in the
# notification area as a call of Shell_NotifyIconW after the copies of its
# texts (Wine writes the trace of a whole program tree to the standard
# error of the process that started it). Those trace lines, led by the ids
# of process and thread (+pid), are not passed on.
#
# A session is a wineserver with Wine's background services and, where Xvfb
# is installed, an X display of its own for message boxes. It lasts until
# no program has run for a quarter of a minute, so that later programs
# start in a fraction of a second instead of booting Wine anew; its display
# ends with it. Every program of a session sees the same display: Wine's
# desktop process takes the display of the program that starts it, and a
# desktop without one would hide every window of the session.
set -u
mkdir -p "$1" && state=$(cd "$1" && pwd) || exit 1
shift
export WINEPREFIX="$state/prefix" WINEDEBUG=-all
unset DISPLAY

# Starts Xvfb on a free display for the session and names it in
# STATE_DIR/display; a watcher ends Xvfb when the wineserver ends.
start_display() {
  rm -f "$state/display"
  command -v Xvfb >/dev/null || return 0
  number_file="$state/display.number"
  : >"$number_file"
  # -displayfd: Xvfb picks a free display and writes its number once it
  # accepts connections.
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" &
  xvfb=$!
  tries=0
  while ! grep -q '[0-9]' "$number_file"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 $xvfb 2>/dev/null; then
      kill $xvfb 2>/dev/null
      return 0
    fi
    sleep 0.1
  done
  echo ":$(tr -dc 0-9 <"$number_file")" >"$state/display"
  setsid sh -c "wineserver -w; kill $xvfb" &
}

# Makes the prefix once, and starts a session if none is running.
prepare() {
  if [ ! -f "$WINEPREFIX/.prepared" ]; then
    wineboot -i
    wineserver -w
    # Windows close at once instead of after two seconds; a crashing program
    # ends without a crash dialog that nobody would answer.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
      touch "$WINEPREFIX/.prepared"
    wineserver -w
  fi
  # Exit code 0: a new server was started (2: one is running already).
  if wineserver -p15; then
    start_display
    if [ -s "$state/display" ]; then
      DISPLAY=$(cat "$state/display") wine cmd /c exit
    else
      wine cmd /c exit
    fi
  fi
  # The relay filter, also in a prefix made before it was: set in the running
  # session, whose server saves it to the prefix. OutputDebugStringW: Wine
  # traces the wide debug output only as a relay call (its own trace of it
  # has the ANSI code page's spelling). Shell_NotifyIconW: its trace shows
  # only the message and a pointer, so the notice's texts are read from the
  # lstrcpynW calls that fill its fields.
  if [ ! -f "$WINEPREFIX/.relay-filter-3" ]; then
    wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
      /d 'user32.MessageBeep;kernel32.OutputDebugStringW;KERNELBASE.OutputDebugStringW;shell32.Shell_NotifyIconW;kernel32.lstrcpynW;KERNELBASE.lstrcpynW' /f &&
      touch "$WINEPREFIX/.relay-filter-3"
  fi
}

# What the session starts must never hold the output of a caller that waits
# for end of file (CTest, test discovery), so it is started here with none,
# and the program's own output goes through files below. Nor may it hold
# the lock (fd 9), which would then last as long as the session.
(
  flock 9
  prepare 9>&-
) 9>"$state/lock" </dev/null >/dev/null 2>&1

if [ -s "$state/display" ]; then
  display=$(cat "$state/display")
  if [ -S "/tmp/.X11-unix/X${display#:}" ]; then
    export DISPLAY="$display"
  fi
fi

out=$(mktemp "$state/out.XXXXXX")
err=$(mktemp "$state/err.XXXXXX")
WINE_RUN_STDERR="$err" wine "$@" >"$out" 2>"$err"
code=$?
cat "$out"
grep -av '^[0-9a-f]\{4,\}:[0-9a-f]\{4,\}:' "$err" >&2
rm -f "$out" "$err"
exit $code
