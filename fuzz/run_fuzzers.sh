#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, starting from its
# committed seeds; new inputs go to a scratch folder, so the seeds stay as
# they are. An input that fails is kept as BUILD/fuzz/failures/<target>-*.
#   fuzz/run_fuzzers.sh BUILD [SECONDS_EACH] [more libFuzzer options]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-8}
shift $(($# < 2 ? $# : 2))

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vidbinder-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/fuzz/failures"

status=0
for target in "$build"/fuzz/*_fuzzer; do
  name=$(basename "$target" _fuzzer)
  mkdir -p "$scratch/$name"
  if "$target" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
       -artifact_prefix="$build/fuzz/failures/$name-" "$@" \
       "$scratch/$name" "$source_dir/fuzz/corpus/$name" > "$scratch/$name.log" 2>&1; then
    echo "$name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$name.log" | tail -1)"
  else
    echo "$name: FAILED" >&2
    tail -n 40 "$scratch/$name.log" >&2
    status=1
  fi
done
exit $status
