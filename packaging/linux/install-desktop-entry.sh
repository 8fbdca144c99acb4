#!/bin/sh
# Puts Vidbinder into the file manager's "Open With" menu of the current
# user: writes ~/.local/share/applications/vidbinder.desktop, whose Exec line
# names the vidbinder program beside this script. Run it again after moving
# the folder.
set -eu

here=$(cd "$(dirname "$0")" && pwd -P)
program="$here/vidbinder"
template="$here/vidbinder.desktop.in"
if [ ! -x "$program" ] || [ ! -f "$template" ]; then
  echo "install-desktop-entry.sh: vidbinder and vidbinder.desktop.in must lie beside me" >&2
  exit 1
fi

# The program as one quoted argument of an Exec line: inside the quotes, ",
# `, $ and \ are escaped with a backslash; then, as in every value of the
# file, each backslash is doubled; a % is written %%.
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
# Escaped once more for sed's replacement text.
replacement=$(printf '%s' "\"$quoted\"" | sed -e 's/[\\&|]/\\&/g')

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
entry="$applications/vidbinder.desktop"
sed "s|@EXEC@|$replacement|" "$template" >"$entry.tmp"
mv "$entry.tmp" "$entry"
echo "wrote $entry"

if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications" || true
fi
