#!/bin/sh
# The ready Linux templates and parameter lines work with Debian's real
# ffmsindex, found where Debian installs it: copied beside the built
# program, with no ffmsindex there and PATH holding a relative folder (with
# an ffmsindex that must never run) before /usr/bin, one start on a folder
# holding a short video of every type the templates cover (made here with
# ffmpeg) writes each video's script, naming FFVideoSource with its index
# (seekmode=0 exactly for the MPEG-2 program streams), and the index that
# ffmsindex makes of that video when run by hand, which FFMS2 reads back;
# nothing else is written. A later start replaces an index left from another
# video; the start after it keeps that index. The templates are exactly the
# types the desktop entry claims (by the system's MIME database) and the
# folder rule takes, but for a few left out on purpose.
#   tests/ffmsindex_templates_test.sh PROGRAM TEMPLATES_DIR SOURCE_DIR
# Needs ffmsindex and ffmpeg (Debian's packages of those names) and skips
# itself (exit status 77) without them.
set -eu
program=$1
templates=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
for tool in ffmsindex ffmpeg; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "ffmsindex_templates_test.sh: skipped: no $tool (Debian's package $tool)"
    exit 77
  fi
done
ffmsindex=$(command -v ffmsindex)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "ffmsindex_templates_test.sh: $*" >&2
  exit 1
}

# Each type with what ffmpeg makes a short video of it with (10 frames of a
# test pattern). The MPEG-2 program streams get seekmode=0: FFMS2's default
# seek mode returns the wrong frame in them.
samples="$work/samples"
cat >"$samples" <<'ROWS'
mpg seekmode -c:v mpeg2video -f mpeg
mpeg seekmode -c:v mpeg2video -f mpeg
mpe seekmode -c:v mpeg2video -f mpeg
vob seekmode -c:v mpeg2video -f vob
m2v seekmode -c:v mpeg2video -f mpeg2video
264 - -c:v libx264 -f h264
3gp - -c:v h263 -s 176x144 -f 3gp
3gpp - -c:v libx264 -f 3gp
avi - -c:v mpeg4 -f avi
divx - -c:v mpeg4 -f avi
f4v - -c:v libx264 -f mp4
flv - -c:v flv -f flv
m2t - -c:v mpeg2video -f mpegts
m2ts - -c:v libx264 -f mpegts -mpegts_m2ts_mode 1
m4v - -c:v libx264 -f mp4
mkv - -c:v libx264 -f matroska
mov - -c:v libx264 -f mov
mp4 - -c:v libx264 -f mp4
mts - -c:v libx264 -f mpegts -mpegts_m2ts_mode 1
ogv - -c:v libtheora -f ogg
qt - -c:v mpeg4 -f mov
ts - -c:v mpeg2video -f mpegts
webm - -c:v libvpx-vp9 -f webm
wmv - -c:v wmv2 -f asf
ROWS

# The types the templates must cover: the extensions the desktop entry's
# MIME types have in the MIME database, and the folder rule's common types;
# left out: audio (ogg, mp2, 3ga, whose templates would make every such file
# in a folder a video), rare names (lrv, avf, moov, qtvr) and Blu-ray's
# playlists and clip information, which hold no video.
left_out='ogg mp2 3ga lrv avf moov qtvr bdmv bdm clpi cpi mpl mpls'
globs=/usr/share/mime/globs2
[ -r "$globs" ] || fail "no MIME database at $globs (Debian's package shared-mime-info)"
sed -n 's/^MimeType=//p' "$source/packaging/linux/vidbinder.desktop.in" | tr ';' '\n' |
  while read -r mime; do
    [ -n "$mime" ] || continue
    awk -F: -v mime="$mime" '$2 == mime && $3 ~ /^\*\.[a-z0-9]+$/ { print substr($3, 3) }' \
      "$globs"
  done >"$work/claimed"
sed -n '/kVideoTypes{/,/};/p' "$source/settings/builtin_settings.h" | grep -o '"[a-z0-9]*"' |
  tr -d '"' >>"$work/claimed"
[ "$(grep -c . "$work/claimed")" -gt 18 ] || fail "could not read the claimed types"
for type in $left_out; do echo "$type"; done | LC_ALL=C sort -u >"$work/left_out"
LC_ALL=C sort -u "$work/claimed" | LC_ALL=C comm -23 - "$work/left_out" >"$work/expected_types"
(cd "$templates" && ls vidbinder.*.txt) | sed 's/^vidbinder\.\(.*\)\.txt$/\1/' |
  LC_ALL=C sort >"$work/ready_types"
diff "$work/expected_types" "$work/ready_types" >&2 ||
  fail "the ready templates are not those of the claimed types (< missing, > not claimed)"
awk '{ print $1 }' "$samples" | LC_ALL=C sort | cmp -s - "$work/ready_types" ||
  fail "not every ready template has its row of a sample here"

# The program folder as a user sets it up, without ffmsindex.
folder="$work/Apps/video tools"
mkdir -p "$folder"
cp "$program" "$folder/vidbinder"
cp "$templates"/* "$folder/"
# The indexer found beside the program, left from an older setup: it serves
# a template without an indexer line, so none of the ready ones may run it.
printf '#!/bin/sh\n: >"$0.ran"\n' >"$folder/DGAVCIndex.exe"
chmod +x "$folder/DGAVCIndex.exe"

# A short video of each type, under a name with blanks, a comma, brackets,
# an ampersand, quotes and a dollar sign.
videos="$work/my videos"
mkdir "$videos"
while read -r type seek options; do
  # shellcheck disable=SC2086
  ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 $options \
    "$videos/Film, Teil 1 [2019] & 'x' \$.$type" || fail "ffmpeg could not make a .$type"
done <"$samples"
# A stand-in where PATH's relative entry leads from the videos' folder.
mkdir -p "$videos/relative/bin"
printf '#!/bin/sh\n: >"$0.ran"\n' >"$videos/relative/bin/ffmsindex"
chmod +x "$videos/relative/bin/ffmsindex"

# What ffmsindex makes of each video by hand, in a folder of its own (an
# index does not depend on where it lies).
reference="$work/reference"
mkdir "$reference"
while read -r type seek options; do
  ffmsindex -p "$videos/Film, Teil 1 [2019] & 'x' \$.$type" "$reference/$type.ffindex" >/dev/null ||
    fail "ffmsindex could not index the .$type by hand"
done <"$samples"
! cmp -s "$reference/mkv.ffindex" "$reference/mp4.ffindex" ||
  fail "ffmsindex made the same index of two videos: the stale index row would prove nothing"

# Runs the program from the videos' folder, where no desktop can show
# anything and PATH's first entry is relative; it must not beep.
run() {
  (cd "$videos" && env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    XDG_STATE_HOME="$work/state" PATH="relative/bin:/usr/bin:/bin" \
    "$folder/vidbinder" "$@" </dev/null >"$work/out" 2>"$work/err") ||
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

echo "== vidbinder on $videos, a video of each of $(wc -l <"$samples") types"
run "$videos"
: >"$work/names"
while read -r type seek options; do
  video="$videos/Film, Teil 1 [2019] & 'x' \$.$type"
  if [ "$seek" = seekmode ]; then
    holds "$video.avs" 'FFVideoSource("%s", cachefile="%s.ffindex", seekmode=0)\r\n' "$video" \
      "$video"
  else
    holds "$video.avs" 'FFVideoSource("%s", cachefile="%s.ffindex")\r\n' "$video" "$video"
  fi
  cmp "$reference/$type.ffindex" "$video.ffindex" ||
    fail "the .$type's index is not ffmsindex's index of it"
  # FFMS2 reads the index back: ffmsindex, not told to overwrite, keeps an
  # existing index that it can read, and makes a new one over anything else.
  if ffmsindex -p "$video" "$video.ffindex" >"$work/again" 2>&1; then
    fail "ffmsindex could not read the .$type's index back and made it anew"
  fi
  grep -q 'index file already exists' "$work/again" ||
    fail "ffmsindex refused to index the .$type again for another reason: $(cat "$work/again")"
  printf '%s\n' "${video##*/}" "${video##*/}.avs" "${video##*/}.ffindex" >>"$work/names"
  sed 's/^[^]]*] //' "$work/state/vidbinder/vidbinder.log" |
    grep -qxF "Indexer gestartet: $ffmsindex -f \"$video\" \"$video.ffindex\"" ||
    fail "the log names no run of $ffmsindex on the .$type"
done <"$samples"
echo relative >>"$work/names"
LC_ALL=C sort "$work/names" >"$work/expected"
(cd "$videos" && LC_ALL=C ls -A) >"$work/listed"
diff "$work/expected" "$work/listed" >&2 || fail "$videos holds other files than it should"
[ ! -e "$videos/relative/bin/ffmsindex.ran" ] || fail "the ffmsindex of PATH's relative entry ran"
[ ! -e "$folder/DGAVCIndex.exe.ran" ] || fail "DGAVCIndex.exe ran instead of ffmsindex"
cmp "$templates/vidbinder.ini" "$folder/vidbinder.ini" || fail "the parameter file was changed"
(cd "$templates" && ls -A) >"$work/ready"
# shellcheck disable=SC2046
printf '%s\n' vidbinder DGAVCIndex.exe $(cat "$work/ready") | LC_ALL=C sort >"$work/expected"
(cd "$folder" && LC_ALL=C ls -A) >"$work/listed"
diff "$work/expected" "$work/listed" >&2 || fail "$folder holds other files than it should"

mkv="$videos/Film, Teil 1 [2019] & 'x' \$.mkv"
echo "== vidbinder on the .mkv again, its index one of another video"
cp "$reference/mp4.ffindex" "$mkv.ffindex"
run "$mkv"
cmp "$reference/mkv.ffindex" "$mkv.ffindex" || fail "the stale $mkv.ffindex was not replaced"

echo "== vidbinder on $mkv once more: its index is kept, ffmsindex does not run"
stamp() { stat -c '%d:%i/%s/%Y.%y/%Z.%z' "$1"; }
before=$(stamp "$mkv.ffindex")
run "$mkv"
[ "$(stamp "$mkv.ffindex")" = "$before" ] || fail "$mkv.ffindex was written again"
grep -qF "] Index noch frisch, nicht neu indexiert: $mkv.ffindex" "$work/state/vidbinder/vidbinder.log" ||
  fail "the log does not say that the index of $mkv is still fresh"

echo "== the ready Linux templates with ffmsindex from PATH: scripts and indexes as they should be"
