# Sourced by the shell tests: copy_source SOURCE COPY makes the folder COPY a
# scratch copy of the source tree SOURCE, so that a build there never writes
# into SOURCE. In a git checkout it holds the tracked and the new, not
# ignored files (files deleted but not yet committed are left out); else the
# whole folder but build*/.
copy_source() {
  mkdir "$2"
  if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
      xargs -0 sh -c 'for f do [ -e "$f" ] && printf "%s\0" "$f"; done; true' sh |
      tar --null -T - -cf -) | tar -xf - -C "$2"
  else
    tar -C "$1" --exclude='./build*' -cf - . | tar -xf - -C "$2"
  fi
}
