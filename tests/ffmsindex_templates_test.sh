#!/bin/sh
# The ready Linux templates and parameter lines work with Debian's real
# ffmsindex: copied beside the built program, with ffmsindex linked there,
# one start on a Matroska, an MP4 and an AVI video (made here with ffmpeg)
# writes each video's script, and for the first two the index that
# ffmsindex makes of that video when run by hand, which FFMS2 reads back;
# the AVI gets no index, and nothing else is written. A later start replaces
# an index left from another video; the start after it keeps that index.
#   tests/ffmsindex_templates_test.sh PROGRAM TEMPLATES_DIR
# Needs ffmsindex and ffmpeg (Debian's packages of those names) and skips
# itself (exit status 77) without them.
set -eu
program=$1
templates=$(cd "$2" && pwd)
for tool in ffmsindex ffmpeg; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "ffmsindex_templates_test.sh: skipped: no $tool (Debian's package $tool)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "ffmsindex_templates_test.sh: $*" >&2
  exit 1
}

# The program folder as a user sets it up.
folder="$work/Apps/video tools"
mkdir -p "$folder"
cp "$program" "$folder/vidbinder"
cp "$templates"/* "$folder/"
ln -s "$(command -v ffmsindex)" "$folder/ffmsindex"
# The indexer found beside the program, left from an older setup: it serves
# a template without an indexer line, so none of the ready ones may run it.
printf '#!/bin/sh\n: >"$0.ran"\n' >"$folder/DGAVCIndex.exe"
chmod +x "$folder/DGAVCIndex.exe"

# A second of a small test pattern in each container.
videos="$work/my videos"
mkdir "$videos"
mkv="$videos/holiday clip.mkv"
mp4="$videos/clip.mp4"
avi="$videos/old clip.avi"
for video in "$mkv" "$mp4" "$avi"; do
  ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -c:v mpeg4 \
    "$video" || fail "ffmpeg could not make $video"
done

# What ffmsindex makes of each video by hand, in a folder of its own (an
# index does not depend on where it lies).
reference="$work/reference"
mkdir "$reference"
ffmsindex -p "$mkv" "$reference/mkv.ffindex" >/dev/null
ffmsindex -p "$mp4" "$reference/mp4.ffindex" >/dev/null
! cmp -s "$reference/mkv.ffindex" "$reference/mp4.ffindex" ||
  fail "ffmsindex made the same index of both videos: the stale index row would prove nothing"

# Runs the program from the videos' folder, where no desktop can show
# anything; it must not beep.
run() {
  (cd "$videos" && env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    XDG_STATE_HOME="$work/state" "$folder/vidbinder" "$@" </dev/null >"$work/out" 2>"$work/err") ||
    fail "vidbinder $* ended with exit status $?"
  if grep '^vidbinder: ' "$work/err" >&2; then
    fail "vidbinder $* beeped"
  fi
}

# The file holds exactly the given text.
holds() {
  file=$1
  shift
  printf "$@" >"$work/expected"
  cmp "$work/expected" "$file" || fail "$file does not hold what it should"
}

# The folder holds exactly these names, one a line.
lists() {
  dir=$1
  shift
  printf '%s\n' "$@" | LC_ALL=C sort >"$work/expected"
  (cd "$dir" && LC_ALL=C ls -A) >"$work/names"
  diff "$work/expected" "$work/names" >&2 || fail "$dir holds other files than these: $*"
}

echo "== vidbinder on $mkv, $mp4 and $avi"
run "$mkv" "$mp4" "$avi"
for video in "$mkv" "$mp4"; do
  holds "$video.avs" 'FFVideoSource("%s", cachefile="%s.ffindex")\r\n' "$video" "$video"
done
holds "$avi.avs" 'AVISource("%s")\r\n' "$avi"
cmp "$reference/mkv.ffindex" "$mkv.ffindex" || fail "$mkv.ffindex is not ffmsindex's index of it"
cmp "$reference/mp4.ffindex" "$mp4.ffindex" || fail "$mp4.ffindex is not ffmsindex's index of it"
lists "$videos" "${mkv##*/}" "${mkv##*/}.avs" "${mkv##*/}.ffindex" "${mp4##*/}" \
  "${mp4##*/}.avs" "${mp4##*/}.ffindex" "${avi##*/}" "${avi##*/}.avs"
[ ! -e "$folder/DGAVCIndex.exe.ran" ] || fail "DGAVCIndex.exe ran instead of no indexer"
cmp "$templates/vidbinder.ini" "$folder/vidbinder.ini" || fail "the parameter file was changed"
(cd "$templates" && ls -A) >"$work/ready"
# shellcheck disable=SC2046
lists "$folder" vidbinder ffmsindex DGAVCIndex.exe $(cat "$work/ready")

# FFMS2 reads the index back: ffmsindex, not told to overwrite, keeps an
# existing index that it can read, and makes a new one over anything else.
for video in "$mkv" "$mp4"; do
  if ffmsindex -p "$video" "$video.ffindex" >"$work/again" 2>&1; then
    fail "ffmsindex could not read $video.ffindex back and made it anew"
  fi
  grep -q 'index file already exists' "$work/again" ||
    fail "ffmsindex refused to index $video again for another reason: $(cat "$work/again")"
done

echo "== vidbinder on $mkv again, its index one of another video"
cp "$reference/mp4.ffindex" "$mkv.ffindex"
run "$mkv"
cmp "$reference/mkv.ffindex" "$mkv.ffindex" || fail "the stale $mkv.ffindex was not replaced"

echo "== vidbinder on $mkv once more: its index is kept, ffmsindex does not run"
stamp() { stat -c '%d:%i/%s/%Y.%y/%Z.%z' "$1"; }
before=$(stamp "$mkv.ffindex")
run "$mkv"
[ "$(stamp "$mkv.ffindex")" = "$before" ] || fail "$mkv.ffindex was written again"
grep -qF "] index still fresh, not indexed again: $mkv.ffindex" "$work/state/vidbinder/vidbinder.log" ||
  fail "the log does not say that the index of $mkv is still fresh"

echo "== the ready Linux templates with ffmsindex: scripts and indexes as they should be"
