#!/bin/sh
# The release archive that CPack makes of a build carries the program and,
# beside it, the folder templates with exactly the ready files, byte for
# byte as packaged, every entry owned by user and group 0. The archive is
# made in a temporary folder (cpack only leaves its install_manifest.txt in
# the build folder).
#   tests/package_test.sh CPACK BUILD_DIR PROGRAM_FILE TEMPLATES_DIR
set -eu
cpack=$1
build=$(cd "$2" && pwd)
program=$3
templates=$(cd "$4" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package_test.sh: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/made" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack failed"
}
set -- "$work/made"/*.zip "$work/made"/*.tar.gz
for archive do
  [ -f "$archive" ] && break
done
[ -f "$archive" ] || fail "cpack made no archive in $work/made"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")

# The Windows ZIP holds the files at its top, the Linux package one folder.
top="$work/unpacked"
if [ ! -e "$top/$program" ]; then
  set -- "$top"/*
  [ $# = 1 ] && [ -d "$1" ] || fail "${archive##*/} holds neither $program nor one folder"
  top=$1
fi
[ -f "$top/$program" ] || fail "${archive##*/} holds no $program"
diff -r "$templates" "$top/templates" >&2 ||
  fail "the folder templates in ${archive##*/} differs from $templates"
# Every entry belongs to user 0 and group 0 and names no owner, whoever
# built it (tools/check_reproducible.sh builds it as two users).
cmake -E tar tvf "$archive" >"$work/listing"
owners=$(awk '{ print $3 "/" $4 }' "$work/listing" | sort -u)
[ "$owners" = "0/0" ] || fail "${archive##*/} holds entries owned by $(echo $owners)"
echo "== ${archive##*/}: $program and templates/ ($(ls "$templates" | wc -l) files)"
