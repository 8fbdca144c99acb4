#!/usr/bin/env bash
# Installs what the build and the tests need on Debian, then builds and runs
# every check, each through a preset of CMakePresets.json: the native build
# with its tests and a short run of the benchmarks, the same with
# AddressSanitizer and UBSan, the fuzz targets briefly, the Windows build
# under Wine, formatting and clang-tidy, and the reproducible release.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make git libgtest-dev googletest libbenchmark-dev valgrind time
          clang libclang-rt-dev clang-format clang-tidy desktop-file-utils e2fsprogs
          libglib2.0-bin shared-mime-info strace g++-mingw-w64-x86-64-posix wine wine64 xvfb
          locales ffmsindex ffmpeg dbus-daemon python3-dbus python3-gi libnotify-bin)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  # Through sudo when not root, where there is a sudo to go through.
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); fi
  if ! command -v apt-get >/dev/null 2>&1 || { [ "$(id -u)" -ne 0 ] && [ ${#sudo_cmd[@]} -eq 0 ]; }; then
    echo "test.sh: the tests need ${missing[*]}: install them (as root:" \
      "apt-get install ${missing[*]}), or run this as root on Debian" >&2
    exit 1
  fi
  echo "== installing: ${missing[*]}${sudo_cmd:+ (through sudo)}"
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

jobs=$(nproc)
# The rows that trace the program's calls (strace, Wine's relay trace) are
# the only ones that see whether a new file reaches the disk: here they fail
# rather than skip when the tracer is missing.
export VIDBINDER_E2E_TRACING_REQUIRED=1

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== native build, tests and benchmarks (preset release)"
cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"
# Each benchmark once, briefly, to show that it runs; its figures are not judged.
build/vidbinder_text_bench --benchmark_filter='/(1024|1048576)$' --benchmark_min_time=0.01

echo "== clang-tidy on the program's own sources"
git ls-files 'text/*.cpp' 'platform/*.cpp' 'system/*.cpp' 'settings/*.cpp' 'job/*.cpp' 'app/*.cpp' |
  grep -v -e '_test\.cpp$' -e 'win32' |
  xargs -P"$jobs" -n4 clang-tidy -p build --quiet

echo "== native build and tests with AddressSanitizer and UBSan (preset sanitize)"
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"

echo "== fuzz targets, a few seconds each (preset fuzz)"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
fuzz/run_fuzzers.sh build-fuzz 8

echo "== Windows build and tests under Wine (preset windows)"
cmake --preset windows
cmake --build --preset windows -j"$jobs"
ctest --preset windows -j"$jobs"

echo "== reproducible release"
tools/check_reproducible.sh
