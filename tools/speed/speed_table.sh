#!/usr/bin/env bash
# The headless runner beside its floors, before and after: prints the table of the runner's
# costs, each as a ratio to its floor measured side by side (runs of the two taken in turn, the
# ratio the median of the pairs), for this tree and for an earlier commit.
#
#   bash tools/speed/speed_table.sh [-r COMMIT] [-n PAIRS] [-p CPU] [-o DIR]
#
#   -r COMMIT  the commit to compare with (default 6fb5b19: the runner before it was brought to
#              its floors, with the window linked in, the trace printed with printf and the
#              sound held whole in memory)
#   -n PAIRS   runs of each pair of commands (default 21)
#   -p CPU     run everything measured on that processor only (default: wherever the system puts it)
#   -o DIR     where the builds and the runs' files go (default build/speed of this tree)
#
# Both trees are built in Release (with the benchmarks) and once more without the window
# (QOLT_WITH_SDL=OFF): that build is the floor of start-up. The rows:
#   start-up    a script that ends at once, against the build without the window and /bin/true;
#               shared libraries loaded (as the dynamic loader lists them) and peak memory
#   play        ten virtual minutes of play from start-up, against the script that ends at once
#   --trace     the same with a trace, against the plain run
#   --audio     the same with the sound file, against the plain run followed by writing as many
#               bytes with dd; peak memory beside the plain run's
#   update      one world update (game_bench BM_UpdateWorldInPlay) against a copy of the 4,654
#               pixels it changes (BM_CopyPixelsOfOneUpdate/0), both in each run of the program
#   against     ten virtual minutes of play with start-up, this tree against the earlier one
# Needs git, cmake, ninja, g++ and the project's build dependencies. Times are wall times.
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
ref=6fb5b19
pairs=21
cpu=""
out="$here/build/speed"
while getopts "r:n:p:o:" opt; do
  case "$opt" in
    r) ref="$OPTARG" ;;
    n) pairs="$OPTARG" ;;
    p) cpu="$OPTARG" ;;
    o) out="$OPTARG" ;;
    *) sed -n '2,26p' "$0" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$out/runs"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

build() {  # build SOURCE DIR [cmake options...]
  local src=$1 dir=$2
  shift 2
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOLT_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" >/dev/null
}

echo "building this tree and $ref (Release)..." >&2
rm -rf "$out/ref-src"
mkdir -p "$out/ref-src"
git -C "$here" archive "$ref" | tar -x -C "$out/ref-src"
build "$here" "$out/new" -DQOLT_BENCH=ON
build "$here" "$out/new-nosdl" -DQOLT_WITH_SDL=OFF
build "$out/ref-src" "$out/ref" -DQOLT_BENCH=ON
build "$out/ref-src" "$out/ref-nosdl" -DQOLT_WITH_SDL=OFF
g++ -std=c++20 -O2 -o "$out/paired_runs" "$here/tools/speed/paired_runs.cpp"

# The scripts: one that ends at once, and ten virtual minutes of play: game A from the menu,
# walking both ways, jumps and runs every second and a half.
echo "0 end" > "$work/end.txt"
awk 'BEGIN {
  print "0 joystick 75 75"; print "4 key space"
  for (i = 0; 5 + 1.5 * i < 600; ++i) {
    t = 5 + 1.5 * i
    print t, (i % 2 ? "joystick 130 75" : "joystick 20 75")
    print t + 0.3, "button b down"; print t + 0.6, "button b up"
    if (i % 4 == 1) { print t + 0.7, "button a down"; print t + 1.2, "button a up" }
  }
  print "600 end"
}' > "$work/ten.txt"

pr() { "$out/paired_runs" ${cpu:+-p "$cpu"} "$pairs" "$@"; }
pinned() { if [ -n "$cpu" ]; then taskset -c "$cpu" "$@"; else "$@"; fi; }
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { echo "$1" | awk -v f="$2" '{ print $f }'; }
libraries() { LD_TRACE_LOADED_OBJECTS=1 "$1" | grep -vc 'linux-vdso'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
x() { awk -v r="$1" 'BEGIN { printf "%.2f×", r }'; }

# Everything measured for one tree; the results go into variables prefixed with $1.
measure() {
  local tag=$1 q=$2 q_nosdl=$3 bench=$4 r
  echo "measuring $tag..." >&2
  r=$(pr "$q" --headless --script "$work/end.txt" -- "$q_nosdl" --headless --script "$work/end.txt")
  eval "${tag}_start=$(field "$r" 1) ${tag}_start_nosdl=$(field "$r" 2) ${tag}_start_ratio=$(field "$r" 3)"
  eval "${tag}_start_peak=$(field "$r" 4) ${tag}_start_nosdl_peak=$(field "$r" 5)"
  r=$(pr "$q" --headless --script "$work/end.txt" -- /bin/true)
  eval "${tag}_true_ratio=$(field "$r" 3) ${tag}_true=$(field "$r" 2)"
  eval "${tag}_libs=$(libraries "$q") ${tag}_libs_nosdl=$(libraries "$q_nosdl")"

  r=$(pr "$q" --headless --script "$work/ten.txt" -- "$q" --headless --script "$work/end.txt")
  eval "${tag}_ten=$(field "$r" 1) ${tag}_ten_ratio=$(field "$r" 3) ${tag}_ten_peak=$(field "$r" 4)"

  r=$(pr "$q" --headless --script "$work/ten.txt" --trace "$work/trace.jsonl" -- "$q" --headless --script "$work/ten.txt")
  eval "${tag}_trace=$(field "$r" 1) ${tag}_trace_ratio=$(field "$r" 3)"
  # Where the trace's time goes: making the lines (written to /dev/null), and writing as many
  # bytes to a file after a plain run (dd), the least any trace of these bytes costs.
  r=$(pr "$q" --headless --script "$work/ten.txt" --trace /dev/null -- "$q" --headless --script "$work/ten.txt")
  eval "${tag}_trace_null=$(field "$r" 1) ${tag}_trace_null_ratio=$(field "$r" 3)"
  local trace_bytes
  trace_bytes=$(stat -c %s "$work/trace.jsonl")
  r=$(pr sh -c "'$q' --headless --script '$work/ten.txt' && dd if=/dev/zero of='$work/dd.jsonl' bs=65536 count=$(( (trace_bytes + 65535) / 65536 )) 2>/dev/null" -- \
    "$q" --headless --script "$work/ten.txt")
  eval "${tag}_trace_dd=$(field "$r" 1) ${tag}_trace_dd_ratio=$(field "$r" 3) ${tag}_trace_bytes=$trace_bytes"

  "$q" --headless --script "$work/ten.txt" --audio "$work/sound.wav"
  local bytes blocks
  bytes=$(stat -c %s "$work/sound.wav")
  blocks=$(( (bytes + 65535) / 65536 ))
  r=$(pr "$q" --headless --script "$work/ten.txt" --audio "$work/sound.wav" -- \
    sh -c "'$q' --headless --script '$work/ten.txt' && dd if=/dev/zero of='$work/dd.wav' bs=65536 count=$blocks 2>/dev/null")
  eval "${tag}_audio=$(field "$r" 1) ${tag}_audio_floor=$(field "$r" 2) ${tag}_audio_ratio=$(field "$r" 3)"
  eval "${tag}_audio_peak=$(field "$r" 4) ${tag}_audio_bytes=$bytes"

  # One world update and the copy of its pixels, each run of the benchmark program measuring
  # both one after the other; the ratio is taken run by run.
  : > "$work/update.txt"
  : > "$work/copy.txt"
  for ((k = 0; k < pairs; ++k)); do
    pinned "$bench" --benchmark_filter='BM_UpdateWorldInPlay$|BM_CopyPixelsOfOneUpdate/0$' --benchmark_min_time=0.2 \
      --benchmark_color=false 2>/dev/null > "$work/bench.txt"
    # Lines "NAME  TIME ns  CPU ns  ITERATIONS ...".
    awk '$1 == "BM_UpdateWorldInPlay" && $3 == "ns" { print $2 }' "$work/bench.txt" >> "$work/update.txt"
    awk '$1 == "BM_CopyPixelsOfOneUpdate/0" && $3 == "ns" { print $2 }' "$work/bench.txt" >> "$work/copy.txt"
  done
  r="$(median < "$work/update.txt") $(median < "$work/copy.txt") $(paste "$work/update.txt" "$work/copy.txt" | awk '{ print $1 / $2 }' | median)"
  eval "${tag}_update_ns=$(field "$r" 1) ${tag}_copy_ns=$(field "$r" 2) ${tag}_update_ratio=$(field "$r" 3)"
}

measure before "$out/ref/qolt" "$out/ref-nosdl/qolt" "$out/ref/game_bench"
measure after "$out/new/qolt" "$out/new-nosdl/qolt" "$out/new/game_bench"
echo "measuring this tree against $ref..." >&2
r=$(pr "$out/new/qolt" --headless --script "$work/ten.txt" -- "$out/ref/qolt" --headless --script "$work/ten.txt")
against_ratio=$(field "$r" 3)

commit=$(git -C "$here" rev-parse --short HEAD)
dirty=$(git -C "$here" status --porcelain --untracked-files=no | grep -q . && echo " (with changes)" || true)
echo
echo "Before: $ref. After: $commit$dirty. Release builds, $pairs pairs of runs each, medians. $(nproc) cores${cpu:+, all on processor $cpu}."
echo
echo "| what | floor | before | before / floor | after | after / floor | goal |"
echo "|---|---|---|---|---|---|---|"
echo "| a script that ends at once | the build without the window | $(ms "$before_start"), $before_libs libraries, $(mib "$before_start_peak") | $(x "$before_start_ratio") | $(ms "$after_start"), $after_libs libraries, $(mib "$after_start_peak") | $(x "$after_start_ratio") | ≤ 1.5×, ≤ 4 MiB above it |"
echo "| the same | \`/bin/true\` | | $(x "$before_true_ratio") | | $(x "$after_true_ratio") | |"
echo "| the build without the window | | $(ms "$before_start_nosdl"), $before_libs_nosdl libraries, $(mib "$before_start_nosdl_peak") | | $(ms "$after_start_nosdl"), $after_libs_nosdl libraries, $(mib "$after_start_nosdl_peak") | | |"
echo "| 10 virtual minutes of play | a script that ends at once | $(ms "$before_ten") | $(x "$before_ten_ratio") | $(ms "$after_ten") | $(x "$after_ten_ratio") | |"
echo "| the same with \`--trace\` | the plain run | $(ms "$before_trace") | $(x "$before_trace_ratio") | $(ms "$after_trace") | $(x "$after_trace_ratio") | ≤ 2× |"
echo "| … the trace to \`/dev/null\` (making the lines) | the plain run | $(ms "$before_trace_null") | $(x "$before_trace_null_ratio") | $(ms "$after_trace_null") | $(x "$after_trace_null_ratio") | |"
echo "| … the plain run, then \`dd\` of the trace's $(awk -v b="$after_trace_bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }') to a file | the plain run | $(ms "$before_trace_dd") | $(x "$before_trace_dd_ratio") | $(ms "$after_trace_dd") | $(x "$after_trace_dd_ratio") | |"
echo "| the same with \`--audio\` | the plain run and \`dd\` of its $(awk -v b="$after_audio_bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }') | $(ms "$before_audio"), $(mib "$before_audio_peak") peak | $(x "$before_audio_ratio") | $(ms "$after_audio"), $(mib "$after_audio_peak") peak | $(x "$after_audio_ratio") | ≤ 2×, memory flat |"
echo "| one world update | a copy of the 4,654 pixels it changes | $(awk -v u="$before_update_ns" -v c="$before_copy_ns" 'BEGIN { printf "%.0f ns (copy %.0f ns)", u, c }') | $(x "$before_update_ratio") | $(awk -v u="$after_update_ns" -v c="$after_copy_ns" 'BEGIN { printf "%.0f ns (copy %.0f ns)", u, c }') | $(x "$after_update_ratio") | ≤ 10× |"
echo "| 10 virtual minutes with start-up, after against before | | | | | $(x "$against_ratio") ($(awk -v r="$against_ratio" 'BEGIN { printf "%.1f", 1 / r }') times as fast) | ≥ 4 times as fast |"
echo
echo "Peak memory of the plain 10 minutes: before $(mib "$before_ten_peak"), after $(mib "$after_ten_peak")."
