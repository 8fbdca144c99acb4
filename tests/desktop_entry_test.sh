#!/bin/sh
# The desktop entry that install-desktop-entry.sh writes names the program
# beside it, however odd its folder's name, hands all selected files to one
# start, passes desktop-file-validate, and offers Vidbinder for the video
# types and for folders without taking any type's default application away
# from the player or the file manager that had it, explicitly or implicitly;
# and says so, or why not, in German.
#   tests/desktop_entry_test.sh PACKAGING_DIR
# Needs gio (libglib2.0-bin), desktop-file-validate and update-desktop-database
# (desktop-file-utils) and the MIME database (shared-mime-info). Every row runs
# in a home of its own under a temporary folder, with the XDG variables
# pointing there, so the real home is never read or written.
set -eu
packaging=$(cd "$1" && pwd)
for tool in gio desktop-file-validate update-desktop-database; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop_entry_test.sh: needs $tool" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A system's applications, each given as name:types, in the folder given.
# GLib lists an application only when the program of its Exec line exists.
applications_of() {
  applications=$1/applications
  shift
  mkdir -p "$applications"
  ln -s /usr/share/mime "${applications%/*}/mime"
  for application in "$@"; do
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%U\nMimeType=%s\n' \
      "${application%%:*}" "$work/play" "${application#*:}" \
      >"$applications/${application%%:*}.desktop"
  done
  update-desktop-database "$applications"
}
printf '#!/bin/sh\n' >"$work/play"
chmod +x "$work/play"

# The system's applications: two stand-in players and a file manager. The
# cache lists cutter first for Matroska, so it is the implicit default there;
# player has MP4 and, as MP4's subtype, 3GPP. Nothing opens FLV or AviSynth
# scripts.
system="$work/system"
file_manager='files:inode/directory;'
applications_of "$system" 'player:video/x-matroska;video/mp4;' 'cutter:video/x-matroska;' \
  "$file_manager"
unset XDG_CURRENT_DESKTOP XDG_DATA_HOME XDG_CONFIG_HOME LANGUAGE
# A UTF-8 LANG, which the LC_ALL=C of a row must win over.
export LANG=C.UTF-8
types='video/x-matroska video/mp4 video/3gpp video/x-flv text/x-avisynth inode/directory'
offered_types='video/x-matroska video/mp4 video/3gpp inode/directory'

# A folder name that needs every escape of an Exec line but %%, as it is
# and as the Exec line must carry it: inside the quotes " ` $ \ are escaped
# with a backslash, then every backslash is doubled.
odd_name='my $tools "q" \x `y`'
odd_exec_name='my \\$tools \\"q\\" \\\\x \\`y\\`'

failures=0
fail() {
  printf 'FAIL [%s] %s\n' "$row" "$*" >&2
  failures=$((failures + 1))
}

# The type's default application, or nothing.
default_of() {
  LC_ALL=C.UTF-8 gio mime "$1" | sed -n '1s/^Default application for .*: //p'
}

# One line "type default" per type; an empty default when there is none.
defaults() {
  for type in $types; do
    printf '%s %s\n' "$type" "$(default_of "$type")"
  done
}

# A home for the row and beside it the package folder of the given name,
# with the Exec line that must name its program.
new_row() {
  row=$1
  base="$work/$row"
  export HOME="$base/home"
  folder="$base/$2"
  expected_exec="Exec=\"$base/$3/vidbinder\" %F"
  words_locale=C.UTF-8
  export XDG_DATA_DIRS="$system" XDG_CONFIG_DIRS="$work/no-system-config"
  mkdir -p "$HOME" "$folder"
  cp "$packaging/install-desktop-entry.sh" "$packaging/vidbinder.desktop.in" "$folder/"
  printf '#!/bin/sh\n' >"$folder/vidbinder"
  chmod +x "$folder/vidbinder"
}

# The install script in the given folder, with the given PATH and LC_ALL
# words_locale, expected to end with the given status (0 unless given). What
# it writes goes to out.log and err.log.
install_entry() {
  status=0
  PATH=$2 LC_ALL=$words_locale sh "$1/install-desktop-entry.sh" >"$base/out.log" \
    2>"$base/err.log" || status=$?
  [ "$status" -eq "${3:-0}" ] ||
    fail "install-desktop-entry.sh ended with $status: $(cat "$base/out.log" "$base/err.log")"
}

# The given log holds exactly the given text (lines, each ended by a newline).
check_words() {
  printf '%s' "$2" >"$base/expected.log"
  cmp -s "$base/expected.log" "$base/$1" ||
    fail "$(printf '%s\n  expected: %s\n  actual:   %s' "$1" "$2" "$(cat "$base/$1")")"
}

check_entry() {
  if [ ! -f "$1" ]; then
    fail "no $1"
    return
  fi
  desktop-file-validate "$1" >"$base/validate.log" 2>&1 ||
    fail "desktop-file-validate: $(cat "$base/validate.log")"
  actual=$(grep '^Exec=' "$1" || true)
  [ "$actual" = "$2" ] ||
    fail "$(printf 'Exec line\n  expected: %s\n  actual:   %s' "$2" "$actual")"
}

check_defaults_kept() {
  defaults >"$base/after"
  cmp -s "$base/before" "$base/after" ||
    fail "$1 changed the defaults: $(diff "$base/before" "$base/after" | grep '^[<>]' | tr '\n' ' ')"
}

check_offered() {
  for type in $offered_types; do
    gio mime "$type" | grep -qx '	vidbinder.desktop' || fail "Vidbinder not offered for $type"
  done
}

# A file's lines, the last one ended with a newline too.
lines() {
  cat "$1"
  [ -z "$(tail -c1 "$1")" ] || echo
}

# Rows with a user's mimeapps.list (or none), each: name, where the XDG
# variables point ("home" for their defaults under HOME, "desktop": home, and
# the system's mimeapps.list names the file manager for folders, as a
# desktop's own list does, "apart", or "link": apart, and mimeapps.list a link
# into a dotfiles folder), the file's text, the one line of it the install must
# change (a default naming only an application that is gone), and the
# defaults it must write down, as type=application, each said on standard
# output. All other lines are kept.
mimeapps_row() {
  new_row "$1" "$odd_name" "$odd_exec_name"
  if [ "$2" = home ] || [ "$2" = desktop ]; then
    # Empty counts as unset.
    export XDG_DATA_HOME='' XDG_CONFIG_HOME=''
    data="$HOME/.local/share"
    config="$HOME/.config"
    if [ "$2" = desktop ]; then
      export XDG_CONFIG_DIRS="$base/desktop"
      mkdir -p "$XDG_CONFIG_DIRS"
      printf '[Default Applications]\ninode/directory=files.desktop;\n' \
        >"$XDG_CONFIG_DIRS/mimeapps.list"
    fi
  else
    export XDG_DATA_HOME="$base/data" XDG_CONFIG_HOME="$base/config"
    data=$XDG_DATA_HOME
    config=$XDG_CONFIG_HOME
  fi
  list="$config/mimeapps.list"
  if [ -n "$3" ]; then
    mkdir -p "$config" "$base/dotfiles"
    if [ "$2" = link ]; then
      ln -s "$base/dotfiles/mimeapps.list" "$list"
    fi
    printf '%s' "$3" >"$list"
    lines "$list" >"$base/mimeapps.orig"
  fi
  defaults >"$base/before"

  install_entry "$folder" "$PATH"
  check_entry "$data/applications/vidbinder.desktop" "$expected_exec"
  check_defaults_kept "the install"
  check_offered
  [ "$(default_of inode/directory)" = files.desktop ] ||
    fail "folders opened by '$(default_of inode/directory)', not by the file manager"
  if [ -n "$3" ]; then
    changed=$(lines "$list" | diff "$base/mimeapps.orig" - | sed -n 's/^< //p' || true)
    [ "$changed" = "$4" ] ||
      fail "mimeapps.list: lines changed or lost: '$changed', to be changed: '$4'"
  else
    : >"$base/mimeapps.orig"
  fi
  said="geschrieben: $data/applications/vidbinder.desktop
"
  for pin in $5; do
    said="$said${pin#*=}.desktop bleibt Standard für ${pin%%=*} (festgehalten in $list)
"
    grep -q "^${pin%%=*}=${pin#*=}\.desktop;" "$list" 2>/dev/null ||
      fail "mimeapps.list: ${pin%%=*} not pinned to ${pin#*=}.desktop"
  done
  # The type's line in the given mimeapps.list, or nothing.
  line_of() { grep "^ *$type *=" "$1" 2>/dev/null || true; }
  for type in $offered_types; do
    case " $5 " in *" $type="*) continue ;; esac
    [ "$(line_of "$list")" = "$(line_of "$base/mimeapps.orig")" ] ||
      fail "mimeapps.list: $type pinned although the entry did not change its default"
  done
  check_words out.log "$said"
  check_words err.log ''
  if [ "$2" = link ] && [ ! -L "$list" ]; then
    fail "mimeapps.list, a link, replaced by a file"
  fi
  if [ "$config" != "$HOME/.config" ] && { [ -e "$HOME/.local" ] || [ -e "$HOME/.config" ]; }; then
    fail "wrote into HOME although the XDG variables point elsewhere"
  fi

  # Again after moving the folder: the entry follows, nothing piles up.
  cp "$list" "$base/mimeapps.first" 2>/dev/null || true
  mv "$folder" "$base/moved"
  install_entry "$base/moved" "$PATH"
  check_entry "$data/applications/vidbinder.desktop" "Exec=\"$base/moved/vidbinder\" %F"
  check_defaults_kept "the second install"
  if [ -e "$base/mimeapps.first" ] && ! cmp -s "$base/mimeapps.first" "$list"; then
    fail "the second install changed mimeapps.list: $(diff "$base/mimeapps.first" "$list" | tr '\n' ' ')"
  fi
  check_words out.log "geschrieben: $data/applications/vidbinder.desktop
"
  check_words err.log ''
}

mimeapps_row implicit-defaults home '' '' \
  'video/mp4=player video/x-matroska=cutter video/3gpp=player inode/directory=files'
mimeapps_row desktop-defaults desktop '' '' \
  'video/mp4=player video/x-matroska=cutter video/3gpp=player'
mimeapps_row explicit-defaults apart "# my choices
[Added Associations]
text/plain=vim.desktop;

[Default Applications]
image/png=eog.desktop;
 video/x-matroska = player.desktop;

[Removed Associations]
image/gif=cutter.desktop;" '' 'video/mp4=player video/3gpp=player inode/directory=files'
mimeapps_row default-gone link '[Default Applications]
video/mp4=gone.desktop;
' 'video/mp4=gone.desktop;' \
  'video/mp4=player video/x-matroska=cutter video/3gpp=player inode/directory=files'

# Installed with a player present, then run again after that player went
# and after another came, as the README advises: Vidbinder's own entry
# never counts as the default to keep, nor as a reason to claim a type.
# The system's applications are the row's own.
players_change_row() {
  new_row "$1" "$odd_name" "$odd_exec_name"
  export XDG_DATA_HOME='' XDG_CONFIG_HOME=''
  own="$base/system"
  mkdir -p "$own/applications"
  ln -s /usr/share/mime "$own/mime"
  player_entry() {
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%U\nMimeType=video/mp4;\n' \
      "$1" "$work/play" >"$own/applications/$1.desktop"
    update-desktop-database "$own/applications"
  }
  mp4_default() {
    XDG_DATA_DIRS="$own" LANGUAGE='' LC_ALL=C.UTF-8 gio mime video/mp4 |
      sed -n '1s/^Default application for .*: //p'
  }
  player_entry old-player
  XDG_DATA_DIRS="$own" install_entry "$folder" "$PATH"
  [ "$(mp4_default)" = old-player.desktop ] || fail "first install: default $(mp4_default)"
  rm "$own/applications/old-player.desktop"
  update-desktop-database "$own/applications"
  XDG_DATA_DIRS="$own" install_entry "$folder" "$PATH"
  [ "$(mp4_default)" != vidbinder.desktop ] || fail "the player gone: Vidbinder made the default"
  player_entry new-player
  XDG_DATA_DIRS="$own" install_entry "$folder" "$PATH"
  [ "$(mp4_default)" = new-player.desktop ] || fail "another player: default $(mp4_default)"
  XDG_DATA_DIRS="$own" gio mime video/mp4 | grep -qx '	vidbinder.desktop' ||
    fail "Vidbinder not offered for video/mp4 beside the new player"
}

players_change_row players-change

# Where a careless lookup of the script's own folder would find another of
# a similar name with another vidbinder: run by a relative path with CDPATH
# naming a folder that holds one of the same name (the entry names the
# program beside the script all the same), and from a folder whose name ends
# in a line break, beside one without (refused, as no entry can name it).
decoy_row() {
  new_row "$1" "$2" "$odd_exec_name"
  export XDG_DATA_HOME='' XDG_CONFIG_HOME=''
  entry="$HOME/.local/share/applications/vidbinder.desktop"
  mkdir -p "$3"
  cp "$folder/vidbinder" "$folder/install-desktop-entry.sh" "$folder/vidbinder.desktop.in" "$3/"
  status=0
  (cd "$base" && CDPATH="$base/decoy" LC_ALL=C.UTF-8 sh "$2/install-desktop-entry.sh") \
    >"$base/out.log" 2>"$base/err.log" || status=$?
  if [ "$4" = refused ]; then
    [ "$status" -eq 1 ] || fail "install-desktop-entry.sh ended with $status"
    [ ! -e "$entry" ] || fail "an entry written: $(grep '^Exec=' "$entry")"
    check_words err.log "install-desktop-entry.sh: ein Desktop-Eintrag kann kein Programm nennen, \
dessen Pfad einen Zeilenumbruch enthält; den Ordner umbenennen und mich erneut starten
"
  else
    [ "$status" -eq 0 ] ||
      fail "install-desktop-entry.sh ended with $status: $(cat "$base/out.log" "$base/err.log")"
    check_entry "$entry" "$expected_exec"
  fi
}

decoy_row cdpath "$odd_name" "$work/cdpath/decoy/$odd_name" named
decoy_row line-break-at-the-end "$odd_name
" "$work/line-break-at-the-end/$odd_name" refused

# Rows where the entry must claim no type and leave mimeapps.list alone:
# without gio the defaults cannot be learnt; without update-desktop-database
# the claim would take effect unseen, at someone else's next cache update;
# GLib ignores an entry whose program path holds a %, written %% in the Exec
# line; and claims whose defaults cannot be written down would take them
# over. Each: name, what is wrong (a tool missing from PATH, or
# config-not-a-folder), the folder's name as it is and as the Exec line
# carries it, and the script's own lines on standard error.
claims_nothing_row() {
  new_row "$1" "$3" "$4"
  export XDG_DATA_HOME='' XDG_CONFIG_HOME=''
  expected_status=0
  if [ "$2" = config-not-a-folder ]; then
    export XDG_CONFIG_HOME="$base/config"
    : >"$XDG_CONFIG_HOME"
    expected_status=1
  fi
  mkdir -p "$base/bin"
  for tool in sh dirname sed tr mkdir mv rm cp awk readlink mktemp chmod gio \
    update-desktop-database; do
    [ "$tool" = "$2" ] || ln -s "$(command -v "$tool")" "$base/bin/$tool"
  done
  defaults >"$base/before"
  install_entry "$folder" "$base/bin" "$expected_status"
  entry="$HOME/.local/share/applications/vidbinder.desktop"
  check_entry "$entry" "$expected_exec"
  ! grep -q '^MimeType=' "$entry" || fail "the entry claims types: $(grep '^MimeType=' "$entry")"
  [ ! -e "$HOME/.config/mimeapps.list" ] || fail "mimeapps.list written"
  update-desktop-database "$HOME/.local/share/applications"
  check_defaults_kept "the install"
  # Without the tools' own complaints (mkdir's).
  grep '^install-desktop-entry\.sh: ' "$base/err.log" >"$base/own-err.log" || true
  check_words own-err.log "$5
"
}

not_offered='wird Vidbinder weder für Videos noch für Ordner angeboten'
without_tools="install-desktop-entry.sh: ohne gio (Paket libglib2.0-bin) und \
update-desktop-database (Paket desktop-file-utils) $not_offered; beide installieren und mich \
erneut starten"
claims_nothing_row without-gio gio "$odd_name" "$odd_exec_name" "$without_tools"
claims_nothing_row without-update-desktop-database update-desktop-database \
  "$odd_name" "$odd_exec_name" "$without_tools"
claims_nothing_row percent-in-path '' 'my $tools "q" 100%\x `y`' \
  'my \\$tools \\"q\\" 100%%\\\\x \\`y\\`' \
  "install-desktop-entry.sh: GLib übergeht ein Programm, dessen Pfad ein % enthält, daher \
$not_offered; den Ordner umbenennen und mich erneut starten"
claims_nothing_row config-not-a-folder config-not-a-folder "$odd_name" "$odd_exec_name" \
  "install-desktop-entry.sh: kann $work/config-not-a-folder/config/mimeapps.list nicht \
schreiben, daher $not_offered"

# Rows for a system where no player opens any video type: the entry is
# written all the same, claiming what has an application (folders, where a
# file manager opens them), and the script says why there are no videos and
# what to do, ending with status 0. Each: name, LC_ALL, the entry's MimeType
# line (or nothing), what it says on standard error and on standard output
# after the line that names the entry, and the system's applications. The
# user's settings lie in a folder whose name has umlauts, which stay as they
# are where the words are spelt in ASCII.
no_player_row() {
  new_row "$1" "$odd_name" "$odd_exec_name"
  words_locale=$2
  mime_line=$3
  said_err=$4
  said_out=$5
  shift 5
  export XDG_DATA_HOME='' XDG_CONFIG_HOME="$base/Einstellungen für Jörg"
  export XDG_DATA_DIRS="$base/system"
  applications_of "$XDG_DATA_DIRS" "$@"
  defaults >"$base/before"
  install_entry "$folder" "$PATH"
  entry="$HOME/.local/share/applications/vidbinder.desktop"
  check_entry "$entry" "$expected_exec"
  [ "$(grep '^MimeType=' "$entry" || true)" = "$mime_line" ] ||
    fail "the entry claims '$(grep '^MimeType=' "$entry")', not '$mime_line'"
  check_defaults_kept "the install"
  check_words err.log "$said_err
"
  check_words out.log "geschrieben: $entry
$said_out"
}

no_videos="install-desktop-entry.sh: kein Videotyp hat hier ein Programm, das ihn öffnet (kein \
Videoplayer installiert?), daher wird Vidbinder"
what_to_do='einen Videoplayer installieren (z. B. sudo apt-get install vlc) und mich erneut starten'
folder_kept="files.desktop bleibt Standard für inode/directory (festgehalten in \
$work/folders-only/Einstellungen für Jörg/mimeapps.list)
"
no_player_row folders-only C.UTF-8 'MimeType=inode/directory;' \
  "$no_videos nur für Ordner angeboten; $what_to_do" "$folder_kept" "$file_manager"
no_player_row nothing-opens-anything C.UTF-8 '' \
  "$no_videos für keine Videos angeboten; $what_to_do" ''
no_player_row folders-only-in-ascii C 'MimeType=inode/directory;' \
  "install-desktop-entry.sh: kein Videotyp hat hier ein Programm, das ihn oeffnet (kein \
Videoplayer installiert?), daher wird Vidbinder nur fuer Ordner angeboten; $what_to_do" \
  "files.desktop bleibt Standard fuer inode/directory (festgehalten in \
$work/folders-only-in-ascii/Einstellungen für Jörg/mimeapps.list)
" "$file_manager"

if [ "$failures" -ne 0 ]; then
  echo "desktop entry: $failures failures" >&2
  exit 1
fi
echo "desktop entry: valid, Exec names the program with %F, every default kept, Vidbinder offered" \
  "for videos and folders, its words German"
