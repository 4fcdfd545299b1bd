#!/usr/bin/env bash
# Runs the fuzz targets at once, each on its seed corpus in fuzz/corpus/<target>/, for a
# while. New inputs go to WORK_DIR/corpus/<target>/ (never into the repo), a crashing input to
# WORK_DIR/artifacts/<target>/, the output to WORK_DIR/<target>_fuzz.log. Fails if any target
# finds a crash, a leak or a slow input.
#   bash fuzz/run_fuzzers.sh [SECONDS] [BUILD_DIR] [WORK_DIR]   (defaults: 60 build/fuzz BUILD_DIR)
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build/fuzz}"
work="${3:-$build}"
targets=(draw fill music script roundtrip state)
# The longest input of each: the game's own draw scripts are under 4 KiB, its tunes under 200
# bytes (a tune of 1 KiB already fills the 38-entry queue many times over), a fill's surface
# is at most 40 x 40 pixels, half a KiB makes a recording of a hundred and more events, and a
# save state's body is about 70 KB.
declare -A max_len=([draw]=4096 [fill]=1606 [music]=1024 [script]=4096 [roundtrip]=512 [state]=80000)

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t" "$work/artifacts/$t"
  timeout $((seconds + 300)) "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$t/" \
    "$work/corpus/$t" "fuzz/corpus/$t" >"$work/${t}_fuzz.log" 2>&1 &
  pids+=("$!")
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  log="$work/${t}_fuzz.log"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+')
    echo "fuzz: ${t}_fuzz ok: ${runs:-?} runs in ${seconds} s, ${last:-no figures}"
  else
    status=1
    echo "fuzz: ${t}_fuzz FAILED (log: $log)"
    tail -n 40 "$log"
    ls "$work/artifacts/$t"
  fi
done
exit "$status"
