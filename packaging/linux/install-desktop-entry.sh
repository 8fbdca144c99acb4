#!/bin/sh
# Puts Vidbinder into the file manager's "Open With" menu of the current
# user: writes ~/.local/share/applications/vidbinder.desktop, whose Exec line
# names the vidbinder program beside this script, for the video types and
# for folders. Run it again after moving the folder, or after installing a
# player for more video types.
#
# Vidbinder must never become the application that opens a video or a
# folder on a double click. GLib takes as a type's default the first
# installed application among the [Default Applications] of the mimeapps.list
# files, then, folder by folder, the user's own before the system's, the
# [Added Associations] and the mimeinfo.cache; then the same for the parent
# type (MP4 for 3GPP). An entry in the user's folder would thus come before
# every player the system installed, and before the file manager for
# inode/directory. So the entry claims only the types that already have a
# default application, and where the claim changes the default, that default
# is written into the user's mimeapps.list as an explicit choice. A type
# without any application is left unclaimed: Vidbinder would be its default.
set -eu

# The words are German. Where the locale's charset is not UTF-8 (as setlocale
# reads LC_ALL, LC_CTYPE, LANG), they are spelt in ASCII; names never are.
case ${LC_ALL:-${LC_CTYPE:-${LANG:-}}} in
  *.[Uu][Tt][Ff]-8 | *.[Uu][Tt][Ff]-8@* | *.[Uu][Tt][Ff]8 | *.[Uu][Tt][Ff]8@*) utf8=yes ;;
  *) utf8='' ;;
esac
# One line: its words, joined by blanks, are the printf format for the names
# after a --.
say() {
  words=''
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    words="$words${words:+ }$1"
    shift
  done
  [ $# -eq 0 ] || shift
  if [ -z "$utf8" ]; then
    words=$(printf '%s' "$words" | LC_ALL=C sed -e 's/ä/ae/g' -e 's/ö/oe/g' -e 's/ü/ue/g' \
      -e 's/Ä/Ae/g' -e 's/Ö/Oe/g' -e 's/Ü/Ue/g' -e 's/ß/ss/g' -e 's/–/-/g')
  fi
  # shellcheck disable=SC2059 # the words are the format
  printf "$words\n" "$@"
}

# My folder, exactly: a command substitution would drop the line breaks that
# end a name (of "x<newline>" it would give "x", maybe another folder), and
# cd would look for a relative folder in CDPATH first, and print the one it
# found.
case $0 in
  */*) mine=${0%/*} ;;
  *) mine=. ;;
esac
here=$(CDPATH='' cd -- "${mine:-/}" && pwd -P && echo .)
here=${here%??}
program="$here/vidbinder"
template="$here/vidbinder.desktop.in"
case $program in
  *'
'*)
    say "install-desktop-entry.sh: ein Desktop-Eintrag kann kein Programm nennen, dessen Pfad" \
      "einen Zeilenumbruch enthält; den Ordner umbenennen und mich erneut starten" >&2
    exit 1
    ;;
esac
if [ ! -x "$program" ] || [ ! -f "$template" ]; then
  say 'install-desktop-entry.sh: vidbinder und vidbinder.desktop.in müssen neben mir liegen' >&2
  exit 1
fi

# The program as one quoted argument of an Exec line: inside the quotes, ",
# `, $ and \ are escaped with a backslash; then, as in every value of the
# file, each backslash is doubled; a % is written %%.
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
# Escaped once more for sed's replacement text.
replacement=$(printf '%s' "\"$quoted\"" | sed -e 's/[\\&|]/\\&/g')

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$applications/vidbinder.desktop"
mimeapps="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"

tmp=''
trap 'rm -f "$entry.tmp" ${tmp:+"$tmp"}' EXIT

# The desktop file ID of a type's default application as GLib chooses it,
# or nothing. The wording is parsed, so it must not be translated.
default_for() {
  LANGUAGE='' LC_ALL=C.UTF-8 gio mime "$1" 2>/dev/null |
    sed -n '1s/^Default application for .*: //p'
}

# The entry, claiming the given types, made known to GLib.
write_entry() {
  mkdir -p "$applications"
  sed -e "s|@EXEC@|$replacement|" -e "s|^MimeType=.*|MimeType=$1|" -e '/^MimeType=$/d' \
    "$template" >"$entry.tmp"
  mv "$entry.tmp" "$entry"
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$applications" || true
  fi
}

# Types are claimed only where GLib sees the claim at once, so that a
# default it takes over shows and can be kept. Without gio the defaults
# cannot be learnt; without update-desktop-database GLib, which reads only
# mimeinfo.cache, would see the claim after someone else's next update. And
# GLib looks for the program of the Exec line before it turns %% back into %,
# so it ignores an entry for a folder whose path holds a %.
claimed=''
before=''
looked=''
if ! command -v gio >/dev/null 2>&1 || ! command -v update-desktop-database >/dev/null 2>&1; then
  say "install-desktop-entry.sh: ohne gio (Paket libglib2.0-bin) und update-desktop-database" \
    "(Paket desktop-file-utils) wird Vidbinder weder für Videos noch für Ordner angeboten;" \
    "beide installieren und mich erneut starten" >&2
elif [ "${program#*%}" != "$program" ]; then
  say "install-desktop-entry.sh: GLib übergeht ein Programm, dessen Pfad ein %% enthält, daher" \
    "wird Vidbinder weder für Videos noch für Ordner angeboten; den Ordner umbenennen und mich" \
    "erneut starten" >&2
else
  looked=yes
  # The entry of an earlier run would count as an application the type has,
  # and once its player is gone, as the default itself: the defaults are
  # learnt without its claims, and Vidbinder is never one to keep.
  [ ! -f "$entry" ] || write_entry ''
  for type in $(sed -n 's/^MimeType=//p' "$template" | tr ';' ' '); do
    default=$(default_for "$type")
    case $default in '' | vidbinder.desktop) continue ;; esac
    claimed="$claimed$type;"
    before="$before$type=$default
"
  done
fi

write_entry "$claimed"
say 'geschrieben: %s' -- "$entry"

# The types whose default the new entry took over, as type=application;
pins=$(printf '%s' "$before" | while IFS='=' read -r type default; do
  [ "$(default_for "$type")" = "$default" ] || printf '%s=%s;\n' "$type" "$default"
done)

# The pins go into the first [Default Applications] group, after its last
# line, or into a new group at the end; a line the type already has (naming
# only applications that are gone) gets the default put in front. Every
# other line is copied as it is.
edit='
BEGIN {
  n = split(ENVIRON["pins"], pin, "\n")
  for (i = 1; i <= n; i++) {
    eq = index(pin[i], "=")
    order[i] = substr(pin[i], 1, eq - 1)
    value[order[i]] = substr(pin[i], eq + 1)
  }
}
{ line[NR] = $0 }
END {
  first = 0; last = 0; group = ""; in_first = 0
  for (i = 1; i <= NR; i++) {
    s = line[i]
    gsub(/^[ \t\r]+|[ \t\r]+$/, "", s)
    if (substr(s, 1, 1) == "[") {
      group = s
      in_first = s == "[Default Applications]" && !first
      if (in_first) first = last = i
      continue
    }
    if (in_first && s != "") last = i
    eq = index(s, "=")
    if (group != "[Default Applications]" || substr(s, 1, 1) == "#" || eq == 0) continue
    key = substr(s, 1, eq - 1)
    sub(/[ \t]+$/, "", key)
    if (!(key in value)) continue
    at = index(line[i], "=")
    match(substr(line[i], at + 1), /^[ \t]*/)
    at += RLENGTH
    line[i] = substr(line[i], 1, at) value[key] substr(line[i], at + 1)
    present[key] = 1
  }
  for (i = 1; i <= NR; i++) {
    print line[i]
    if (i == last) add()
  }
  if (!first) {
    if (NR && line[NR] != "") print ""
    print "[Default Applications]"
    add()
  }
}
function add(  i) {
  for (i = 1; i <= n; i++)
    if (!(order[i] in present)) print order[i] "=" value[order[i]]
}
'

# Written beside the real file, which a link (a dotfiles folder) may name,
# with its permissions, and then renamed over it. Called where a failure does
# not end the script, so each step says when it failed.
write_pins() {
  target=$mimeapps
  if [ -L "$target" ]; then
    target=$(readlink -f "$target") || return 1
  fi
  mkdir -p "$(dirname "$target")" && tmp=$(mktemp "$target.XXXXXX") || return 1
  if [ -e "$target" ]; then
    cp -p "$target" "$tmp" && pins=$pins awk "$edit" "$target" >"$tmp" || return 1
  else
    # As any program would create it; mktemp made it for its owner only.
    chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$tmp" &&
      pins=$pins awk "$edit" </dev/null >"$tmp" || return 1
  fi
  mv "$tmp" "$target" && tmp=''
}

if [ -n "$pins" ]; then
  # Without the pins the claims would take the defaults over: withdraw them.
  if ! write_pins; then
    write_entry ''
    say 'install-desktop-entry.sh: kann %s nicht schreiben, daher wird Vidbinder weder für' \
      'Videos noch für Ordner angeboten' -- "$mimeapps" >&2
    exit 1
  fi
  printf '%s\n' "$pins" | while IFS='=' read -r type default; do
    say '%s bleibt Standard für %s (festgehalten in %s)' -- "${default%;}" "$type" "$mimeapps"
  done
fi

# Without a player no video type has an application to keep, so none is
# claimed: the entry is still of use for folders, but hardly what was meant.
case $looked$claimed in
  yes*video/*) ;;
  yes*)
    case $claimed in
      'inode/directory;') offered='nur für Ordner' ;;
      *) offered='für keine Videos' ;;
    esac
    say "install-desktop-entry.sh: kein Videotyp hat hier ein Programm, das ihn öffnet" \
      "(kein Videoplayer installiert?), daher wird Vidbinder $offered angeboten; einen" \
      "Videoplayer installieren (z. B. sudo apt-get install vlc) und mich erneut starten" >&2
    ;;
esac
