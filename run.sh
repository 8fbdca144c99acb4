#!/usr/bin/env bash
# Builds Vidbinder and runs it on the video given as the first argument.
# Without one, it sets up a demo folder with a sample video and stand-in
# tools that only say what they were asked, runs Vidbinder there and shows
# the script it wrote. What the build needs (cmake, g++, make) is installed
# first where it is missing, with apt-get, through sudo when not root.
set -euo pipefail
cd "$(dirname "$0")"

# The build's tools, each with the Debian package that has it.
missing=()
for tool in cmake:cmake g++:g++ make:make; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); fi
  if ! command -v apt-get >/dev/null 2>&1 || { [ "$(id -u)" -ne 0 ] && [ ${#sudo_cmd[@]} -eq 0 ]; }; then
    echo "run.sh: the build needs ${missing[*]}: install them, or run this as root on Debian" >&2
    exit 1
  fi
  echo "== installing what the build needs: ${missing[*]} (apt-get${sudo_cmd:+ through sudo})"
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# Quiet unless it fails: then its output says why.
echo "== building Vidbinder in build-run/ (some 20 seconds the first time)"
mkdir -p build-run
if ! { cmake -S . -B build-run -DBUILD_TESTING=OFF &&
  cmake --build build-run -j"$(nproc)"; } >build-run/build.log 2>&1; then
  cat build-run/build.log >&2
  echo "run.sh: the build failed; its output is above and in build-run/build.log" >&2
  exit 1
fi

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
