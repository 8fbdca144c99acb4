#!/usr/bin/env bash
# Installs what the build and the tests need on Debian, then builds and runs
# every test: the native build, the same with AddressSanitizer and UBSan, the
# fuzz targets briefly, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

packages=(cmake g++ make libgtest-dev googletest valgrind clang libclang-rt-dev
          g++-mingw-w64-x86-64-posix wine wine64 xvfb locales)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

jobs=$(nproc)

echo "== native build and tests"
cmake -S . -B build
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== native build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DVIDBINDER_SANITIZE=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "== fuzz targets, a few seconds each"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVIDBINDER_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j"$jobs" --target fuzzers
fuzz/run_fuzzers.sh build-fuzz 8

echo "== Windows build and tests under Wine"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win -j"$jobs"
(cd build-win && ctest --output-on-failure -j"$jobs")
