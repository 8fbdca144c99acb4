#!/usr/bin/env bash
# Whole-process figures, side by side in one run, each with its ratio to the
# target it is read against. Figures only: it exits non-zero only when it
# could not run. Absolute times on a shared machine are noise; compare the
# ratios.
#   bench/compare.sh [ROUNDS]        (default 21 rounds for the typical job)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-21}

command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }
cmake -S . -B build-bench -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target vidbinder >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each start's log line is part of the cost, but not in the user's own log.
export XDG_STATE_HOME=$work/state
program_dir=$work/tools
video_dir=$work/videos
mkdir -p "$program_dir" "$video_dir"
cp build-bench/vidbinder "$program_dir/"
# Stand-ins that exit at once, and start as fast as a program can: the
# system's own true, copied in under the tools' names.
for tool in DGAVCIndex.exe makeAVIS.exe; do
  cp "$(type -P true)" "$program_dir/$tool"
done
video=$video_dir/clip.mkv
: >"$video"

now_ns() { echo "${EPOCHREALTIME/./}000"; }
# Wall time of one run of the command, in nanoseconds.
wall_ns() {
  local start end
  start=$(now_ns)
  "$@" >/dev/null 2>&1 </dev/null || true
  end=$(now_ns)
  echo $((end - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-44s %10s %10s %8s %8s\n' "$@"; }

row "what" "vidbinder" "floor" "ratio" "target"

# A video is sent once, so its script is new: each timed run starts without
# the scripts of the run before (removed outside the timing). Replacing a
# script costs more where the file system frees the old one's blocks with a
# synchronous discard (ext4 mounted with "discard"): a row of its own below.
fresh() { rm -f "$video_dir"/*.avs; }

# One row of two programs, paired run by run, each run after PREPARE
# (outside the timing); the median of the pairs' ratios.
#   paired_commands WHAT TARGET ROUNDS PREPARE FLOOR_ARRAY PROGRAM [ARGUMENT...]
paired_commands() {
  local what=$1 target=$2 count=$3 prepare=$4
  local -n floor_command=$5
  shift 5
  local ratios=() ours_all=() floor_all=() ours floor i
  for ((i = 0; i < count; i++)); do
    eval "$prepare"
    ours=$(wall_ns "$@")
    eval "$prepare"
    floor=$(wall_ns "${floor_command[@]}")
    ratios+=("$(ratio "$ours" "$floor")")
    ours_all+=("$ours")
    floor_all+=("$floor")
  done
  local ours_ms floor_ms
  ours_ms=$(printf '%s\n' "${ours_all[@]}" | median | awk '{ printf "%.1fms", $1 / 1e6 }')
  floor_ms=$(printf '%s\n' "${floor_all[@]}" | median | awk '{ printf "%.1fms", $1 / 1e6 }')
  row "$what" "$ours_ms" "$floor_ms" "$(printf '%s\n' "${ratios[@]}" | median)" "$target"
}

# One row: the program's wall time against a shell line's.
#   paired_row WHAT TARGET ROUNDS REPLACED FLOOR_LINE PROGRAM [ARGUMENT...]
# REPLACED 1: each run replaces the scripts of the run before.
paired_row() {
  local what=$1 target=$2 count=$3 replaced=$4
  local floor_shell=(sh -c "$5")
  shift 5
  local prepare=fresh
  [ "$replaced" = 1 ] && prepare=:
  paired_commands "$what" "$target" "$count" "$prepare" floor_shell "$@"
}

# The typical job against the shell line that starts the same two programs.
shell_line="'$program_dir/DGAVCIndex.exe' -i '$video' -o '$video.dga' -a -e; \
'$program_dir/makeAVIS.exe' -i '$video.avs' -v '$video.avi' &"
paired_row "typical job, wall (median of pairs)" "<=1.25" "$rounds" 0 "$shell_line" \
  "$program_dir/vidbinder" "$video"

# Twenty videos in one start against the shell loop that starts the same
# tools for each.
batch=()
for i in $(seq -w 1 20); do
  : >"$video_dir/batch $i.mkv"
  batch+=("$video_dir/batch $i.mkv")
done
batch_loop="for v in '$video_dir'/batch*.mkv; do \
'$program_dir/DGAVCIndex.exe' -i \"\$v\" -o \"\$v.dga\" -a -e; \
'$program_dir/makeAVIS.exe' -i \"\$v.avs\" -v \"\$v.avi\" & done"
batch_rounds=$(((rounds + 1) / 2))
paired_row "20 videos in one start (median of pairs)" "<=1.2" "$batch_rounds" 0 "$batch_loop" \
  "$program_dir/vidbinder" "${batch[@]}"
paired_row "the same, each script replaced" "-" "$batch_rounds" 1 "$batch_loop" \
  "$program_dir/vidbinder" "${batch[@]}"

# A second send of a video whose index is kept, against a start of the
# same program on a video whose type has no indexer: both write the script
# and nothing else; the skip adds the parameter file, the record's lookup
# and two stamps. The videos are 4 GiB each (sparse), which no start reads.
kept_dir=$work/kept
mkdir -p "$kept_dir"
cp build-bench/vidbinder "$kept_dir/"
cc -O2 -o "$kept_dir/ffmsindex" bench/index_writer.c
printf 'FFVideoSource("%%1", cachefile="%%1.ffindex")\nindexer=ffmsindex\nmakeAVIS=\n' \
  >"$kept_dir/vidbinder.mkv.txt"
printf 'AVISource("%%1")\nindexer=\nmakeAVIS=\n' >"$kept_dir/vidbinder.avi.txt"
printf 'ffmsindex_Param=-f "%%1" "%%1.ffindex"\nffmsindex_Index=%%1.ffindex\n' \
  >"$kept_dir/vidbinder.ini"
big=$video_dir/big.mkv
truncate -s 4G "$big" "$video_dir/big.avi"
record=$XDG_STATE_HOME/vidbinder/kept-indexes

"$kept_dir/vidbinder" "$big" >/dev/null 2>&1 </dev/null
[ -s "$record" ] || { echo "the first send kept no index" >&2; exit 2; }
# The floor is the program itself, on the video without an indexer.
no_indexer=("$kept_dir/vidbinder" "$video_dir/big.avi")
paired_commands "second send, its index kept (vs no indexer)" "<=1.1" "$rounds" fresh \
  no_indexer "$kept_dir/vidbinder" "$big"
# A first send that keeps its index, against the shell line that runs the
# same indexer: shows the record's write.
indexer_alone=("$kept_dir/ffmsindex" -f "$big" "$big.ffindex")
paired_commands "first send, its index kept (vs its indexer)" "-" "$rounds" \
  'fresh; rm -f "$big.ffindex" "$record"' indexer_alone "$kept_dir/vidbinder" "$big"
rm -f "$video_dir"/big.*

# A template of size bytes holding a "%1" in every line, and the job on it
# (no indexer: the template read, the script filled and written, the
# wrapper started). Real templates are kilobytes; these sizes only show
# that the time grows linearly and the memory with the template alone.
make_template() {
  awk -v size="$1" 'BEGIN {
    line = "DirectShowSource(\"%1\", FPS=25) # padding padding padding pad\r"
    n = int(size / (length(line) + 1))
    for (i = 0; i < n; i++) print line
  }' >"$program_dir/vidbinder.txt"
}
mv "$program_dir/DGAVCIndex.exe" "$program_dir/DGAVCIndex.exe.off"
template=$program_dir/vidbinder.txt
job=("$program_dir/vidbinder" "$video")
template_rounds=5
declare -A job_ns
for mib in 4 8 16; do
  make_template $((mib << 20))
  wall_ns "${job[@]}" >/dev/null
  job_ns[$mib]=$(for ((i = 0; i < template_rounds; i++)); do wall_ns "${job[@]}"; done | median)
done
row "template 8 MiB / 4 MiB, time" "" "" "$(ratio "${job_ns[8]}" "${job_ns[4]}")" "<=2.1"
row "template 16 MiB / 8 MiB, time" "" "" "$(ratio "${job_ns[16]}" "${job_ns[8]}")" "<=2.1"

# Peak memory against the template's size plus what the program takes
# without one (a constant).
rm "$template"
base_kib=$(/usr/bin/time -f %M "${job[@]}" 2>&1 >/dev/null | tail -1)
make_template $((16 << 20))
peak_kib=$(/usr/bin/time -f %M "${job[@]}" 2>&1 >/dev/null | tail -1)
size_kib=$(($(stat -c %s "$template") / 1024))
row "16 MiB template job, peak memory" "$((peak_kib / 1024))MiB" \
  "$((size_kib / 1024))+$((base_kib / 1024))MiB" \
  "$(ratio $((peak_kib - base_kib)) "$size_kib")" "<=1.5"
