#!/usr/bin/env bash
# Builds Vidbinder and runs it on the video given as the first argument.
# Without one, it sets up a demo folder with a sample video and stand-in
# tools that only say what they were asked, runs Vidbinder there and shows
# the script it wrote.
set -euo pipefail
cd "$(dirname "$0")"

cmake -S . -B build-run -DBUILD_TESTING=OFF >/dev/null
cmake --build build-run -j"$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
  build-run/vidbinder "$1"
  sleep 0.5  # the AVI wrapper is started, not waited for
  if [ -f "$1.avs" ]; then
    echo "== $1.avs"
    cat "$1.avs"
  fi
  exit 0
fi

demo=$PWD/demo
tools="$demo/Video Tools"
rm -rf "$demo"
mkdir -p "$tools" "$demo/videos"
cp build-run/vidbinder "$tools/"
for tool in DGAVCIndex.exe makeAVIS.exe; do
  cat > "$tools/$tool" <<TOOL
#!/bin/sh
echo "[$tool stand-in] started in \$(pwd) with:"
for argument in "\$@"; do echo "    \$argument"; done
TOOL
  chmod +x "$tools/$tool"
done
printf 'not really a video\n' > "$demo/videos/holiday clip.mkv"

echo "== demo/Video Tools/vidbinder \"demo/videos/holiday clip.mkv\""
"$tools/vidbinder" "$demo/videos/holiday clip.mkv"
sleep 0.5  # the AVI wrapper is started, not waited for
echo
echo "== the script it wrote: demo/videos/holiday clip.mkv.avs"
cat "$demo/videos/holiday clip.mkv.avs"
echo
echo "== beside the program (settings and sample template): $(cd "$tools" && ls | tr '\n' ' ')"
