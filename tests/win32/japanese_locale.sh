#!/bin/sh
# Builds the Unix locale ja_JP.UTF-8 into DIR/ja_JP.UTF-8 for LOCPATH:
#   japanese_locale.sh DIR
# Under it Wine programs get the double-byte code page 932 and file names
# outside ASCII still work, without a locale generated on the system.
set -u
locale="$1/ja_JP.UTF-8"
[ -f "$locale/LC_CTYPE" ] && exit 0
mkdir -p "$1" || exit 1
# localedef warns about details of the locale source and may then end with
# exit code 1 although the locale is complete.
localedef -i ja_JP -f UTF-8 "$locale" >/dev/null 2>&1
if [ ! -f "$locale/LC_CTYPE" ]; then
  echo "could not build the locale ja_JP.UTF-8 (is the package 'locales' installed?)" >&2
  exit 1
fi
