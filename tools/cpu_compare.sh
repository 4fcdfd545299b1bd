#!/usr/bin/env bash
# How much CPU the game's window costs, beside the least any window has to do: the real game
# (driven into game A and played with the keyboard stick) and tools/bare_present.cpp (a
# 320x200 streaming texture shown 60 times a second in a window of the same size and scaling)
# run at the same time, each under its own virtual X display, and their CPU time (user +
# system, all threads, from /proc/PID/stat) over the same stretch of play is compared.
#
#   tools/cpu_compare.sh [-b BINARY] [-s SECONDS] [-o DIR] [-- qolt options...]
#
#   -b BINARY   the qolt program (default: build/default/qolt of this repo)
#   -s SECONDS  how long to measure (default 20)
#   -o DIR      where bare_present is built and the logs go (default: a fresh temp folder)
#
# Three bare loops run: with SDL's own choice of renderer; with its software renderer (what the
# game picks on a display without a graphics card, such as Xvfb) scaling the texture; and with
# the software renderer and the picture scaled on the CPU into a window-sized texture (how the
# game draws there). The result lines give the three ratios. Needs xvfb-run, xdotool, g++ and sdl2-config
# (apt-get install xvfb xauth xdotool g++ libsdl2-dev).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
binary="$here/build/default/qolt"
seconds=20
out=""
screen_spec="-screen 0 1280x1024x24"
menu_at=5      # seconds after start: the menu is up (the opening animation takes about 3.5)
settle=2       # seconds of play before the measurement starts (the phase banner's tune)

# --- Inner parts, each run under its own xvfb-run ---

# CPU time of a process in clock ticks: utime + stime of /proc/PID/stat.
cpu_ticks() {
  local stat
  stat="$(cat "/proc/$1/stat")"
  stat="${stat##*) }"  # past the command name, which may hold spaces
  # shellcheck disable=SC2086
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# Measures process $1 for $2 seconds; writes "ticks wall_seconds" to $3.
measure() {
  local pid=$1 secs=$2 file=$3 t0 t1 w0 w1
  t0=$(cpu_ticks "$pid")
  w0=$(date +%s.%N)
  sleep "$secs"
  t1=$(cpu_ticks "$pid")
  w1=$(date +%s.%N)
  echo "$(( t1 - t0 )) $(echo "$w1 - $w0" | bc -l)" > "$file"
}

inner_game() {
  local bin=$1 secs=$2 dir=$3
  shift 3
  "$bin" "$@" > "$dir/game.log" 2>&1 &
  local pid=$!
  local wid
  wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^QOLT$' | head -1) || {
    echo "cpu_compare: the game's window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  }
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  sleep "$menu_at"
  xdotool key space   # "1 PLAYER GAME A", where the cursor starts
  sleep "$settle"
  # Walk right and left with the arrow keys (the keyboard stick), jumping now and then with X.
  (
    end=$(( $(date +%s) + secs + 2 ))
    while [ "$(date +%s)" -lt "$end" ]; do
      xdotool keydown Right; sleep 1.2; xdotool key x; sleep 0.6; xdotool keyup Right
      xdotool keydown Left; sleep 1.0; xdotool keyup Left; xdotool key x; sleep 0.8
    done
  ) &
  local driver=$!
  measure "$pid" "$secs" "$dir/game.cpu"
  if command -v xwd >/dev/null && command -v convert >/dev/null; then
    xwd -root -silent | convert xwd:- "$dir/game.png" 2>/dev/null || true
  fi
  kill "$driver" 2>/dev/null || true
  wait "$driver" 2>/dev/null || true
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "cpu_compare: the game ended during the measurement (see $dir/game.log)" >&2
    exit 1
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

inner_bare() {
  local bare=$1 secs=$2 dir=$3 renderer=$4
  local args=(--seconds $(( menu_at + settle + secs + 10 )))
  case "$renderer" in
    default) ;;
    software) args+=(--renderer software) ;;
    cpu) args+=(--renderer software --cpu-scale) ;;
  esac
  "$bare" "${args[@]}" > "$dir/bare-$renderer.log" 2>&1 &
  local pid=$!
  timeout 15 xdotool search --sync --onlyvisible --name '^bare_present$' > /dev/null || {
    echo "cpu_compare: the bare window did not appear" >&2
    exit 1
  }
  sleep $(( menu_at + settle ))
  measure "$pid" "$secs" "$dir/bare-$renderer.cpu"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

case "${1:-}" in
  --inner-game) shift; inner_game "$@"; exit ;;
  --inner-bare) shift; inner_bare "$@"; exit ;;
esac

# --- The comparison ---

while [[ $# -gt 0 ]]; do
  case "$1" in
    -b) binary="$2"; shift 2 ;;
    -s) seconds="$2"; shift 2 ;;
    -o) out="$2"; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "cpu_compare: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
for tool in xvfb-run xdotool g++ sdl2-config bc; do
  command -v "$tool" >/dev/null || { echo "cpu_compare: $tool is missing" >&2; exit 2; }
done
[ -x "$binary" ] || { echo "cpu_compare: no program at $binary (build it, or give -b)" >&2; exit 2; }
[ -n "$out" ] || out="$(mktemp -d "${TMPDIR:-/tmp}/qolt-cpu-compare.XXXXXX")"
mkdir -p "$out"

bare="$out/bare_present"
# shellcheck disable=SC2046
g++ -std=c++17 -O2 -Wall -Wextra -o "$bare" "$here/tools/bare_present.cpp" $(sdl2-config --cflags --libs)

script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
# One virtual display each; started a moment apart so that xvfb-run -a picks different ones.
xvfb-run -a -s "$screen_spec" "$script" --inner-game "$binary" "$seconds" "$out" "$@" &
game_job=$!
sleep 2
xvfb-run -a -s "$screen_spec" "$script" --inner-bare "$bare" "$seconds" "$out" default &
bare_job=$!
sleep 2
xvfb-run -a -s "$screen_spec" "$script" --inner-bare "$bare" "$seconds" "$out" software &
soft_job=$!
sleep 2
xvfb-run -a -s "$screen_spec" "$script" --inner-bare "$bare" "$seconds" "$out" cpu &
cpu_job=$!
status=0
wait "$game_job" || status=1
wait "$bare_job" || status=1
wait "$soft_job" || status=1
wait "$cpu_job" || status=1
[ "$status" = 0 ] || { echo "cpu_compare: a run failed; logs in $out" >&2; exit 1; }

tck=$(getconf CLK_TCK)
report() {  # name file -> prints and echoes CPU seconds per wall second
  local ticks wall
  read -r ticks wall < "$2"
  local cpu share
  cpu=$(echo "$ticks / $tck" | bc -l)
  share=$(echo "100 * $cpu / $wall" | bc -l)
  printf '%-22s %6.2f s CPU in %5.1f s  (%5.1f%% of a core)\n' "$1" "$cpu" "$wall" "$share" >&2
  echo "$cpu / $wall" | bc -l
}
game=$(report "game (qolt)" "$out/game.cpu")
bare_default=$(report "bare loop, $(sed -n 's/.*renderer \([^,]*\),.*/\1/p' "$out/bare-default.log")" "$out/bare-default.cpu")
bare_software=$(report "bare loop, software" "$out/bare-software.cpu")
bare_cpu=$(report "bare loop, CPU scaling" "$out/bare-cpu.cpu")
for pair in "default:$bare_default" "software:$bare_software" "software, CPU scaling:$bare_cpu"; do
  name=${pair%%:*}
  base=${pair#*:}
  if [ "$(echo "$base > 0" | bc -l)" = 1 ]; then
    ratio=$(echo "$game / $base" | bc -l)
    verdict=$( [ "$(echo "$ratio <= 1.2" | bc -l)" = 1 ] && echo "within the 1.2x goal" || echo "over the 1.2x goal")
    printf 'ratio game / bare (%s renderer): %.2f  %s\n' "$name" "$ratio" "$verdict"
  else
    echo "ratio game / bare ($name renderer): the bare loop used no measurable CPU"
  fi
done
echo "logs and a screenshot of the game: $out" >&2
