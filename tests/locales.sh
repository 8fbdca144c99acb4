#!/bin/sh
# Builds Unix locales into DIR for LOCPATH, without generating them on the
# system (needs the package 'locales'):
#   locales.sh DIR ja_JP.UTF-8 tr_TR.ISO-8859-9 ...
# Tests then run with LOCPATH=DIR: Wine takes a code page from the locale,
# and the POSIX side's text rules follow it.
set -u
dir=$1
shift
mkdir -p "$dir" || exit 1
for name in "$@"; do
  locale="$dir/$name"
  [ -f "$locale/LC_CTYPE" ] && continue
  # localedef warns about details of the locale source and may then end with
  # exit code 1 although the locale is complete.
  localedef -i "${name%%.*}" -f "${name#*.}" "$locale" >/dev/null 2>&1
  if [ ! -f "$locale/LC_CTYPE" ]; then
    echo "could not build the locale $name (is the package 'locales' installed?)" >&2
    exit 1
  fi
done
