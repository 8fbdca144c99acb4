#!/usr/bin/env bash
# Builds the committed sources twice, in two different folders, and checks
# that the Windows program and its ZIP (and the Linux package) come out
# byte for byte the same.
#   tools/check_reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for copy in first "second copy"; do
  mkdir -p "$work/$copy/src"
  git archive HEAD | tar -x -C "$work/$copy/src"
  cmake -S "$work/$copy/src" -B "$work/$copy/build-win" -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$work/$copy/src/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$work/$copy/build-win" -j"$(nproc)" --target package >/dev/null
  cmake -S "$work/$copy/src" -B "$work/$copy/build" -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$work/$copy/build" -j"$(nproc)" --target package >/dev/null
done

status=0
for file in build-win/Vidbinder.exe build-win/Vidbinder-*-win64.zip build/vidbinder-*.tar.gz; do
  first=$(cd "$work/first" && echo $file)
  if cmp "$work/first/$first" "$work/second copy/$first"; then
    echo "reproducible: $(basename "$first") $(sha256sum <"$work/first/$first" | cut -c1-16)"
  else
    status=1
  fi
done
exit $status
