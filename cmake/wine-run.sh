#!/bin/sh
# Runs one Windows program under Wine for the build and its tests, quietly:
#   wine-run.sh STATE_DIR PROGRAM [ARGUMENT...]
# STATE_DIR, inside the build folder, holds the Wine prefix, a lock and, while
# a test display is up, the file "display" naming it. The prefix is made on
# first use. The wineserver outlives each program by a minute, so that later
# starts take a fraction of a second instead of booting Wine's services anew.
set -u
mkdir -p "$1" && state=$(cd "$1" && pwd) || exit 1
shift
export WINEPREFIX="$state/prefix" WINEDEBUG=-all
unset DISPLAY
if [ -s "$state/display" ]; then
  DISPLAY=$(cat "$state/display")
  export DISPLAY
fi

# Wine's background services start with whichever program needs them first
# and inherit its output. They must never hold the output of a caller that
# waits for end of file (CTest, test discovery), so they are started here
# with none, and the program's own output goes through files below.
(
  flock 9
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
  if wineserver -p60; then
    wine cmd /c exit
  fi
) 9>"$state/lock" </dev/null >/dev/null 2>&1

out=$(mktemp "$state/out.XXXXXX")
err=$(mktemp "$state/err.XXXXXX")
wine "$@" >"$out" 2>"$err"
code=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $code
