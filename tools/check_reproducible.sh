#!/usr/bin/env bash
# Builds the committed sources twice, in two different folders, the second
# time as another user, and checks that the Windows program and its ZIP
# (and the Linux package) come out byte for byte the same: nothing of the
# builder's folder or user may reach them.
#   tools/check_reproducible.sh
# Run as root, the second copy is built by the user nobody; run as anyone
# else, both are built by that user, and the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

as_other=()
if [ "$(id -u)" -eq 0 ]; then
  other=$(id -u nobody)
  as_other=(setpriv "--reuid=$other" "--regid=$(id -g nobody)" --clear-groups
            env "HOME=$work/second copy")
  chmod 755 "$work"
else
  other=$(id -u)
  echo "check_reproducible.sh: not root: both copies are built by $(id -un)" >&2
fi

build_copy() {
  local copy=$1
  shift
  "$@" cmake -S "$work/$copy/src" -B "$work/$copy/build-win" -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$work/$copy/src/cmake/mingw-w64-x86_64.cmake" >/dev/null
  "$@" cmake --build "$work/$copy/build-win" -j"$(nproc)" --target package >/dev/null
  "$@" cmake -S "$work/$copy/src" -B "$work/$copy/build" -DBUILD_TESTING=OFF >/dev/null
  "$@" cmake --build "$work/$copy/build" -j"$(nproc)" --target package >/dev/null
}

for copy in first "second copy"; do
  mkdir -p "$work/$copy/src"
  git archive HEAD | tar -x -C "$work/$copy/src"
done
build_copy first
[ ${#as_other[@]} -eq 0 ] || chown -R "$other" "$work/second copy"
build_copy "second copy" "${as_other[@]}"
built_by=$(stat -c %u "$work/second copy/build/vidbinder")
if [ "$built_by" != "$other" ]; then
  echo "check_reproducible.sh: the second copy was built by user $built_by, not $other" >&2
  exit 1
fi
echo "built by users $(stat -c %u "$work/first/build/vidbinder") and $built_by"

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
