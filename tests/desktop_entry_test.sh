#!/bin/sh
# The desktop entry that install-desktop-entry.sh writes names the program
# beside it, however odd its folder's name, and passes desktop-file-validate.
#   tests/desktop_entry_test.sh PACKAGING_DIR
set -eu
packaging=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folder="$work/my \$tools \"q\" 100%\\x \`y\`"
mkdir -p "$folder" "$work/home"
cp "$packaging/install-desktop-entry.sh" "$packaging/vidbinder.desktop.in" "$folder/"
printf '#!/bin/sh\n' >"$folder/vidbinder"
chmod +x "$folder/vidbinder"

HOME="$work/home" XDG_DATA_HOME='' sh "$folder/install-desktop-entry.sh" >/dev/null
entry="$work/home/.local/share/applications/vidbinder.desktop"
desktop-file-validate "$entry"

# Inside the quotes " ` $ \ are escaped, then every backslash is doubled
# and % written %%.
expected="Exec=\"$work/my \\\\\$tools \\\\\"q\\\\\" 100%%\\\\\\\\x \\\\\`y\\\\\`/vidbinder\" %F"
actual=$(grep '^Exec=' "$entry")
if [ "$actual" != "$expected" ]; then
  printf 'expected: %s\nactual:   %s\n' "$expected" "$actual" >&2
  exit 1
fi
grep -qx 'Terminal=false' "$entry"
grep -q '^MimeType=.*video/x-matroska;' "$entry"
echo "desktop entry: valid, Exec names $folder/vidbinder"
