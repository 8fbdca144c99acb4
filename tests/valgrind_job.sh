#!/usr/bin/env bash
# One typical job of the built program under valgrind: a video beside no
# settings files, the AVC indexer and the AVI wrapper as stand-in scripts.
# Passes when valgrind reports no error, the program ends with 0, the
# script holds the expected bytes and both tools ran with their arguments.
#   tests/valgrind_job.sh VALGRIND PROGRAM
set -euo pipefail
valgrind=$1
program=$2

root=$(mktemp -d "${TMPDIR:-/tmp}/vidbinder-valgrind.XXXXXX")
trap 'rm -rf "$root"' EXIT
tools="$root/Video Tools"
videos="$root/videos"
mkdir -p "$tools" "$videos"
cp "$program" "$tools/vidbinder"
# Each stand-in records its arguments, one per line, and makes the record
# appear whole.
for tool in DGAVCIndex.exe makeAVIS.exe; do
  cat > "$tools/$tool" <<TOOL
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done > "$root/$tool.part"
mv "$root/$tool.part" "$root/$tool.args"
TOOL
  chmod +x "$tools/$tool"
done
video="$videos/clip one.mkv"
printf 'not really a video\n' > "$video"

fail() { echo "valgrind job: $*" >&2; exit 1; }

status=0
(cd "$root" && env PATH=/usr/bin:/bin "$valgrind" -q --error-exitcode=1 --leak-check=full \
   "$tools/vidbinder" "$video") || status=$?
[ "$status" -eq 0 ] || fail "valgrind or the program ended with $status"

expected=$(printf '%s\r\n' \
  '#load_stdcall_plugin("yadif.dll")' \
  "AVCSource(\"$video.dga\")" \
  "#AVISource(\"$video\")" \
  "#MPEG2Source(\"$video.d2v\")" \
  "#DirectShowSource(\"$video\", FPS=25)" \
  '#crop(0, 0, 64, 544)' \
  '#AutoCrop()' \
  '#Yadif()' \
  '#fadein(15).fadeout(15)'; echo x)
[ "$(cat "$video.avs"; echo x)" = "$expected" ] || fail "unexpected script: $(cat -A "$video.avs")"

[ -f "$root/DGAVCIndex.exe.args" ] || fail "the indexer did not run"
[ "$(cat "$root/DGAVCIndex.exe.args")" = "$(printf '%s\n' -i "$video" -o "$video.dga" -a -e)" ] ||
  fail "indexer arguments: $(cat "$root/DGAVCIndex.exe.args")"

# The wrapper is started, not waited for: wait until its record appears.
for _ in $(seq 300); do
  [ -f "$root/makeAVIS.exe.args" ] && break
  sleep 0.1
done
[ -f "$root/makeAVIS.exe.args" ] || fail "the AVI wrapper did not run within 30 s"
[ "$(cat "$root/makeAVIS.exe.args")" = "$(printf '%s\n' -i "$video.avs" -v "$video.avi")" ] ||
  fail "wrapper arguments: $(cat "$root/makeAVIS.exe.args")"
echo "valgrind job: clean"
