#!/bin/sh
# The README's Linux install commands work as written for a newcomer: they
# run in a fresh home, and afterwards vidbinder is on PATH (as after the next
# login, when Debian's ~/.profile puts an existing ~/.local/bin there),
# answers --version with the project's version, has its desktop entry, and
# does a job end to end from another folder with stand-in tools beside the
# installed program.
#   tests/linux_install_test.sh SOURCE_DIR [MARKDOWN]
# The commands are the fenced block that follows the line
#   <!-- checked by tests/linux_install_test.sh -->
# in MARKDOWN (SOURCE_DIR/README.md unless given). They start in the top
# folder of a scratch copy of the source tree (in a git checkout its tracked
# and its new, not ignored files; else the whole folder but build*/), so the
# build they do never writes into SOURCE_DIR; they run in bash with -e, as a
# newcomer would paste them, with HOME a new temporary folder, the XDG
# variables and the desktop session's unset, and without the real home's
# ~/.local/bin on PATH. Needs cmake, g++ and make; takes some 20 seconds on
# two cores, most of it the build.
set -eu
source=$(cd "$1" && pwd)
markdown=${2:-$source/README.md}
marker='<!-- checked by tests/linux_install_test.sh -->'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "linux_install_test.sh: $*" >&2
  exit 1
}

# The block after a marker line into a file: after the marker, blank lines
# at most, then a fence; up to the closing fence.
block_after() {
  block_marker=$1
  [ "$(sed 's/[[:space:]]*$//' "$markdown" | grep -cxF "$block_marker")" = 1 ] ||
    fail "$markdown must hold the line '$block_marker' once"
  sed 's/[[:space:]]*$//' "$markdown" | awk -v marker="$block_marker" '
    state == 2 && /^```$/ { state = 3; exit }
    state == 2 { print; next }
    state == 1 && /^$/ { next }
    state == 1 && /^```/ { state = 2; next }
    state == 1 { exit }
    $0 == marker { state = 1 }
    END { exit state != 3 }
  ' >"$2" || fail "no fenced block right after '$block_marker' in $markdown"
  [ -s "$2" ] || fail "the block after '$block_marker' in $markdown is empty"
}
block_after "$marker" "$work/commands.sh"
# The ready templates' block, but for what it installs from the system's
# packages: the indexer is a stand-in here.
block_after '<!-- checked by tests/linux_install_test.sh: ready templates -->' "$work/ready.sh"
grep -v 'apt-get install' "$work/ready.sh" >"$work/templates.sh" || true

# The scratch copy of the source tree.
copy="$work/source"
. "$source/tests/scratch_source.sh"
copy_source "$source" "$copy"

# The newcomer's environment: a fresh home, no session, no earlier install
# through the real home.
home="$work/home"
mkdir "$home"
path=$(printf '%s' "$PATH" | tr ':' '\n' | grep -vxF "${HOME:-/nonexistent}/.local/bin" |
  paste -sd: -)
# Runs the command with the given PATH.
in_fresh_home() {
  fresh_path=$1
  shift
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
    -u XDG_CURRENT_DESKTOP -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" PATH="$fresh_path" "$@"
}

echo "== the README's commands, in $copy"
sed 's/^/  /' "$work/commands.sh"
if ! (cd "$copy" && in_fresh_home "$path" bash -e "$work/commands.sh") >"$work/commands.log" 2>&1; then
  cat "$work/commands.log" >&2
  fail "the README's commands failed"
fi

# As after the next login.
login_path="$home/.local/bin:$path"
[ -d "$home/.local/bin" ] || fail "the commands made no ~/.local/bin"
found=$(cd "$home" && in_fresh_home "$login_path" sh -c 'command -v vidbinder' || true)
[ "$found" = "$home/.local/bin/vidbinder" ] ||
  fail "vidbinder on PATH is '$found', not ~/.local/bin/vidbinder"
program=$(readlink -f "$found")
folder=${program%/*}
case $folder in
  "$home"/*) ;;
  *) fail "~/.local/bin/vidbinder leads to $program, outside the home" ;;
esac

version=$(sed -n 's/^project(Vidbinder VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
answer=$(in_fresh_home "$login_path" vidbinder --version) || fail "vidbinder --version failed"
[ "$answer" = "vidbinder $version" ] ||
  fail "vidbinder --version says '$answer', not 'vidbinder $version'"

entry="$home/.local/share/applications/vidbinder.desktop"
grep -qF "$program" "$entry" 2>/dev/null || fail "no desktop entry naming $program"

# A job from another folder, on a relative path, with stand-ins that write
# their arguments, one a line, into a file named after them.
for tool in DGAVCIndex.exe makeAVIS.exe; do
  cat >"$folder/$tool" <<TOOL
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument"; done >"$work/$tool.part"
mv "$work/$tool.part" "$work/$tool.args"
TOOL
  chmod +x "$folder/$tool"
done
mkdir -p "$work/elsewhere/some"
printf 'not really a video\n' >"$work/elsewhere/some/video.mkv"
(cd "$work/elsewhere" && in_fresh_home "$login_path" vidbinder some/video.mkv </dev/null) ||
  fail "vidbinder some/video.mkv failed"
video="$work/elsewhere/some/video.mkv"
grep -qF "$video" "$video.avs" 2>/dev/null || fail "no script $video.avs naming the video"
grep -qxF "$video" "$work/DGAVCIndex.exe.args" 2>/dev/null ||
  fail "the indexer stand-in did not run on $video"
# The AVI wrapper is started, not waited for.
tries=0
while [ ! -f "$work/makeAVIS.exe.args" ] && [ "$tries" -lt 50 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
grep -qxF "$video.avs" "$work/makeAVIS.exe.args" 2>/dev/null ||
  fail "the AVI wrapper stand-in did not run on $video.avs"

# The ready templates, copied as the README says, name ffmsindex, which is
# found where the system installs it, in a folder of PATH: no link to it
# beside the program.
echo "== the README's ready templates"
# As for a newcomer who copies them before the first start: the job above
# made a vidbinder.ini, which the copy keeps (README: add the lines to it).
rm "$folder/vidbinder.ini"
sed 's/^/  /' "$work/templates.sh"
if ! (cd "$copy" && in_fresh_home "$login_path" bash -e "$work/templates.sh") \
  >"$work/templates.log" 2>&1; then
  cat "$work/templates.log" >&2
  fail "the README's commands for the ready templates failed"
fi
[ -f "$folder/vidbinder.mkv.txt" ] || fail "no ready template vidbinder.mkv.txt beside $program"
mkdir "$work/bin"
cat >"$work/bin/ffmsindex" <<TOOL
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument"; done >"$work/ffmsindex.args"
TOOL
chmod +x "$work/bin/ffmsindex"
printf 'not really a video\n' >"$work/elsewhere/clip.mkv"
(cd "$work/elsewhere" && in_fresh_home "$work/bin:$login_path" vidbinder clip.mkv </dev/null) ||
  fail "vidbinder clip.mkv failed"
clip="$work/elsewhere/clip.mkv"
printf '%s\n' -f "$clip" "$clip.ffindex" | cmp -s - "$work/ffmsindex.args" ||
  fail "ffmsindex on PATH did not index $clip as the ready parameter line asks"
[ ! -e "$folder/ffmsindex" ] || fail "the README's commands put an ffmsindex beside $program"

echo "== vidbinder $version installed as the README says: on PATH, desktop entry, a job end to end"
echo "   and the ready templates with ffmsindex from PATH"
