#!/usr/bin/env bash
# Fails when a source file includes a project header from a layer above its
# own. The layers, bottom to top: text, platform, system, settings, job, app.
# Helpers under tests/ take the layer of what they stand beside; the
# end-to-end tests, benchmarks and fuzz targets sit above everything.
#   tools/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The layer of a project path, or nothing for a path outside the layers.
layer_of() {
  case "$1" in
    text/* | tests/text_fixtures.h | tests/builtin_template.h | tests/support/file_bytes.h |\
      tests/support/scratch.h | tests/support/indexer_models.*) echo 0 ;;
    platform/* | tests/posix/* | tests/win32/*) echo 1 ;;
    system/* | tests/fakes.h | tests/support/*) echo 2 ;;
    settings/*) echo 3 ;;
    job/*) echo 4 ;;
    app/*) echo 5 ;;
    tests/* | bench/* | fuzz/*) echo 6 ;;
  esac
}

status=0
while IFS= read -r file; do
  own=$(layer_of "$file")
  [ -n "$own" ] || continue
  while IFS= read -r included; do
    theirs=$(layer_of "$included")
    [ -n "$theirs" ] || continue
    if [ "$theirs" -gt "$own" ]; then
      echo "$file includes $included from a higher layer" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find text platform system settings job app tests bench fuzz \
           -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

# The platform layer holds no product names: it only wraps the system.
if find platform -name '*.h' -o -name '*.cpp' ! -name '*_test.cpp' | sort |
     xargs grep -niE 'vidbinder|makeavis|dgindex|dgavcindex|avisynth' >&2; then
  echo "platform/ names the product above" >&2
  status=1
fi

# Expected failures come back as values (platform::Result), never through an
# out-parameter; and the platform fills no tool's parameters and knows no
# indexer's output.
if grep -rn --include='*.cpp' --include='*.h' 'SystemError\*' text platform system settings job app tests >&2; then
  echo "a failure is handed back through a SystemError* out-parameter" >&2
  status=1
fi
if grep -rn 'FilledParameter\|ToolParameters\|indexer_output' platform/ >&2; then
  echo "platform/ fills tool parameters or reads an indexer's output" >&2
  status=1
fi

[ $status -eq 0 ] && echo "layers: every include comes from the same layer or below"
exit $status
