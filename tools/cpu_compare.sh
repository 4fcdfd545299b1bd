#!/usr/bin/env bash
# What the game's window costs, beside a bare SDL program that presents the very same rows at
# the very same moments. Each runs under its own Xvfb, at the same time, and the CPU time of
# each program and of its X server is compared over the same stretch of the menu and of play.
#
#   tools/cpu_compare.sh [-b BINARY] [-s SECONDS] [-n STARTS] [-o DIR] [-c] [-- qolt options...]
#
#   -b BINARY   the qolt program (default: build/default/qolt of this repo)
#   -s SECONDS  how long each stretch (menu, play) is measured (default 20)
#   -n STARTS   fresh starts for the start-up figures (default 5)
#   -o DIR      keep the logs, the built helpers and a screenshot of each stretch in DIR
#               (default: a temporary folder, removed at the end)
#   -c          exit with status 3 when a goal is missed (default: report only)
#
# How it goes:
#  1. tools/present_log.c, built into a shared object and loaded with LD_PRELOAD, logs every
#     present a program makes (SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects,
#     SDL_RenderPresent) with its time and its rectangles; the program itself is not changed.
#  2. The game runs on one Xvfb: its opening animation, the menu, then space starts game A
#     and the keyboard stick walks right and left with a jump (X) now and then. Beside it, on
#     another Xvfb, tools/bare_replay.cpp follows the game's log as it is written and makes
#     each present 0.1 s after the game did: the same rectangles of a window of the same size,
#     scaled from a 320x200 picture into its window surface as crisply as the game does (the
#     same pixels: seam rows blended), built with -O3 like the game's scaler. The keys go to
#     both windows. qolt hands its window over to qolt-window with exec; the log follows it.
#  3. Over a stretch of the menu and one of play the script reads the CPU time of the game, of
#     the bare program (its stretch 0.1 s later, to hold the same presents) and of their two X
#     servers, and each program's pictures and rows presented (from their own logs).
#  4. Fresh starts of the game alone: time to the first picture (the first present with a
#     pixel that is not black, its time when SDL's call returned, counted from the moment
#     just before the exec), peak threads (sampled 100 times a second) and peak memory.
#
# The game is not the same from one run to the next (where the enemies are when the figure
# walks into them), so the bare program follows the very run it is measured beside.
#
# CPU time: the sum of se.sum_exec_runtime over the process's threads (/proc/PID/task/*/sched,
# to the microsecond), or utime + stime of /proc/PID/stat (all threads, to 10 ms) when a
# thread ended during the stretch and the precise sum would miss it. Peak memory: VmHWM of
# /proc/PID/status when the game is ended; peak threads: the most seen in Threads: there
# (sampled 10 times a second in the side by side run, 100 times in the fresh starts).
#
# Needs Xvfb, xdotool, gcc, g++ and sdl2-config (apt-get install xvfb xdotool gcc g++
# libsdl2-dev); xwd and ImageMagick's convert for the screenshots (optional, with -o).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
binary="$here/build/default/qolt"
seconds=20
starts=5
out=""
check=0
xvfb_screen=(-screen 0 1280x1024x24)
menu_at=5   # seconds after the start: the menu is up (the opening animation takes about 3.5)
lag_ms=100  # how far the bare replay follows behind the game
settle=8    # seconds between space on the menu and the play stretch (the phase banner and its tune: 6)

usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; }

while [[ $# -gt 0 ]]; do
  case "$1" in
    -b) [[ $# -ge 2 ]] || { usage >&2; exit 2; }; binary="$2"; shift 2 ;;
    -s) [[ $# -ge 2 ]] || { usage >&2; exit 2; }; seconds="$2"; shift 2 ;;
    -n) [[ $# -ge 2 ]] || { usage >&2; exit 2; }; starts="$2"; shift 2 ;;
    -o) [[ $# -ge 2 ]] || { usage >&2; exit 2; }; out="$2"; shift 2 ;;
    -c) check=1; shift ;;
    --) shift; break ;;
    -h | --help) usage; exit 0 ;;
    *) echo "cpu_compare: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 2 ]] || { echo "cpu_compare: -s wants whole seconds, 2 or more" >&2; exit 2; }
[[ "$starts" =~ ^[0-9]+$ && "$starts" -ge 1 ]] || { echo "cpu_compare: -n wants a count, 1 or more" >&2; exit 2; }
for tool in Xvfb xdotool gcc g++ sdl2-config awk mkfifo; do
  command -v "$tool" >/dev/null || { echo "cpu_compare: $tool is missing" >&2; exit 2; }
done
[[ -x "$binary" ]] || { echo "cpu_compare: no program at $binary (build it, or give -b)" >&2; exit 2; }
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
qolt_args=("$@")

# --- Clean-up: every process started here is ended by its id, the temporary folder removed ---
started=()
work=""
keep=0
cleanup() {
  local status=$? pid i
  trap - EXIT INT TERM
  for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for i in 1 2 3 4 5 6 7 8 9 10; do
    local alive=0
    for pid in "${started[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [[ $alive = 0 ]] && break
    sleep 0.2
  done
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [[ -n "$work" && $keep = 0 ]]; then rm -rf "$work"; elif [[ -n "$work" ]]; then rm -f "$work/tick.fifo"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -n "$out" ]]; then
  mkdir -p "$out"
  work="$(cd "$out" && pwd)"
  keep=1
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/qolt-cpu-compare.XXXXXX")"
fi
mkfifo "$work/tick.fifo"   # never written: reading it with a timeout is a sleep without a fork
exec {tick}<>"$work/tick.fifo"
nap() { read -r -t "$1" -u "$tick" _ || true; }

fail() { echo "cpu_compare: $*" >&2; exit 1; }
# Fails with the last lines a program printed (its output is removed with the folder, unless -o).
fail_with() {
  local output=$1
  shift
  echo "cpu_compare: $*; the last it printed:" >&2
  tail -n 15 "$output" 2>/dev/null | sed 's/^/  /' >&2 || true
  exit 1
}

# --- The helpers -----------------------------------------------------------------------------
shim="$work/present_log.so"
bare="$work/bare_replay"
# shellcheck disable=SC2046
gcc -std=c11 -shared -fPIC -O2 -Wall -Wextra -o "$shim" "$here/tools/present_log.c" $(sdl2-config --cflags --libs) -ldl
# shellcheck disable=SC2046
# (It sleeps on the X connection with the game's own wait.)
g++ -std=c++20 -O3 -Wall -Wextra -I"$here/src" -o "$bare" "$here/tools/bare_replay.cpp" "$here/src/host/sdl/x11_wait.cpp" \
  $(sdl2-config --cflags --libs) -lX11

# --- Pieces ----------------------------------------------------------------------------------
now_us() { echo "${EPOCHREALTIME/./}"; }

# Sleeps until the wall clock (microseconds) is at $1.
sleep_until_us() {
  local left=$(( $1 - $(now_us) ))
  (( left > 0 )) || return 0
  nap "$(printf '%d.%06d' $(( left / 1000000 )) $(( left % 1000000 )))"
}

# Starts an X server on a free display; sets xvfb_pid and xvfb_display.
start_xvfb() {
  local fifo="$work/displayfd.$$.$RANDOM"
  mkfifo "$fifo"
  Xvfb -displayfd 3 "${xvfb_screen[@]}" -nolisten tcp 3>"$fifo" 2>>"$work/xvfb.log" &
  xvfb_pid=$!
  started+=("$xvfb_pid")
  xvfb_display=""
  read -r -t 15 xvfb_display <"$fifo" || true
  rm -f "$fifo"
  [[ "$xvfb_display" =~ ^[0-9]+$ ]] || fail_with "$work/xvfb.log" "Xvfb did not start"
}

# Starts a program with the present log on display $1, logging to $2, its output to $3; sets
# launched_pid and launched_at (the wall clock in microseconds just before the exec).
launch() {
  local display=$1 log=$2 output=$3 at
  shift 3
  at=$EPOCHREALTIME
  DISPLAY=":$display" QOLT_EXEC_AT="$at" QOLT_PRESENT_LOG="$log" LD_PRELOAD="$shim" "$@" >"$output" 2>&1 &
  launched_pid=$!
  launched_at=${at/./}
  started+=("$launched_pid")
}

# The window named $2 on display $1, once it is shown; focused.
window_of() {
  local wid
  wid=$(DISPLAY=":$1" timeout 15 xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -1) || true
  [[ -n "$wid" ]] || return 1
  DISPLAY=":$1" xdotool windowfocus --sync "$wid" 2>/dev/null || true
  echo "$wid"
}

# CPU time of process $1: "NANOSECONDS TICKS THREAD,IDS,".
cpu_sample() {
  local pid=$1 stat ns tids="" t
  read -r stat <"/proc/$pid/stat" || return 1
  stat="${stat##*) }"  # past the command name, which may hold spaces
  # shellcheck disable=SC2086
  set -- $stat
  local ticks=$(( ${12} + ${13} ))
  ns=$(cat /proc/"$pid"/task/*/sched 2>/dev/null |
       awk '$1 == "se.sum_exec_runtime" { s += $3; n++ } END { if (n) printf "%.0f", s * 1e6 }')
  for t in /proc/"$pid"/task/*; do tids+="${t##*/},"; done
  echo "${ns:--} $ticks $tids"   # "-": no per-thread times on this kernel
}

# CPU seconds between two samples: the precise sum when no thread of the first ended.
cpu_between() {
  local ns0 t0 ids0 ns1 t1 ids1 id
  read -r ns0 t0 ids0 <<<"$1"
  read -r ns1 t1 ids1 <<<"$2"
  local precise=1
  IFS=, read -r -a list <<<"$ids0"
  for id in "${list[@]}"; do [[ ",$ids1" == *",$id,"* ]] || precise=0; done
  if [[ $precise = 1 && "$ns0" =~ ^[0-9]+$ && "$ns1" =~ ^[0-9]+$ && "$ns1" -ge "$ns0" ]]; then
    awk -v a="$ns0" -v b="$ns1" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
  else
    awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.4f\n", (b - a) / hz }'
  fi
}

# Samples Threads: and VmHWM of process $1 every $3 seconds into file $2 as "PEAK_THREADS
# HWM_KIB", until the process is gone.
watch_proc() {
  local pid=$1 file=$2 every=$3 key value threads peak=0 hwm=0 written_hwm=-1
  while [[ -r "/proc/$pid/status" ]]; do
    threads=""
    while read -r key value _; do
      case "$key" in
        Threads:) threads=$value ;;
        VmHWM:) hwm=$value ;;
      esac
    done <"/proc/$pid/status" 2>/dev/null || break
    [[ -n "$threads" ]] || break
    if (( threads > peak || hwm != written_hwm )); then
      (( threads > peak )) && peak=$threads
      written_hwm=$hwm
      echo "$peak $hwm" >"$file"
    fi
    nap "$every"
  done
}
start_watch() {
  watch_proc "$@" &
  started+=("$!")
  watch_pid=$!
}

# VmHWM (KiB) of process $1 now.
hwm_of() { awk '$1 == "VmHWM:" { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# Presents in a log between two times (ns since that program's start): "PICTURES ROWS".
presents_between() {
  awk -v from="$2" -v to="$3" '$1 == "P" && $2 >= from && $2 < to {
      n++; for (i = 0; i < $7; i++) rows += $(11 + 4 * i) }
    END { printf "%d %d\n", n, rows }' "$1"
}

# Sends one xdotool command to every display in $displays.
keys() {
  local d
  for d in $displays; do DISPLAY=":$d" xdotool "$@" 2>/dev/null || true; done
}

# Walks right and left with the arrow keys (the keyboard stick), jumping now and then with X,
# until killed.
drive() {
  trap 'keys keyup Right; keys keyup Left; exit 0' TERM
  while :; do
    keys keydown Right; nap 1.2; keys key x; nap 0.6; keys keyup Right
    keys keydown Left; nap 1.0; keys keyup Left; keys key x; nap 0.8
  done
}

screenshot() {  # display file
  if [[ $keep = 1 ]] && command -v xwd >/dev/null && command -v convert >/dev/null; then
    DISPLAY=":$1" xwd -root -silent 2>/dev/null | convert xwd:- "$2" 2>/dev/null || true
  fi
}

stop_pid() {  # ends a process started here and waits for it
  kill -TERM "$1" 2>/dev/null || true
  local i
  for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    kill -0 "$1" 2>/dev/null || break
    nap 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# --- The side by side run. Results go to $work/side-STRETCH.txt ---
run_side_by_side() {
  local game_x game_xpid bare_x bare_xpid game_pid bare_pid t0 bare_t0
  start_xvfb; game_x=$xvfb_display; game_xpid=$xvfb_pid
  start_xvfb; bare_x=$xvfb_display; bare_xpid=$xvfb_pid

  launch "$game_x" "$work/game.log" "$work/game.out" "$binary" "${qolt_args[@]}"
  game_pid=$launched_pid; t0=$launched_at
  window_of "$game_x" '^QOLT$' >/dev/null || fail_with "$work/game.out" "the game's window did not appear"
  launch "$bare_x" "$work/bare.log" "$work/bare.out" "$bare" --follow "$work/game.log" --lag "$lag_ms"
  bare_pid=$launched_pid; bare_t0=$launched_at
  window_of "$bare_x" '^bare_replay$' >/dev/null || fail_with "$work/bare.out" "the bare window did not appear"
  displays="$game_x $bare_x"
  local game_watch bare_watch
  start_watch "$game_pid" "$work/game.peak" 0.1; game_watch=$watch_pid
  start_watch "$bare_pid" "$work/bare.peak" 0.1; bare_watch=$watch_pid

  local stretch start_us end_us lag_us=$(( lag_ms * 1000 ))
  for stretch in menu play; do
    if [[ $stretch = menu ]]; then
      start_us=$(( t0 + menu_at * 1000000 ))
    else
      keys key space   # "1 PLAYER GAME A", where the cursor starts
      start_us=$(( t0 + (menu_at + seconds + settle) * 1000000 ))
    fi
    end_us=$(( start_us + seconds * 1000000 ))
    sleep_until_us "$start_us"
    local driver=""
    if [[ $stretch = play ]]; then drive & driver=$!; started+=("$driver"); fi
    local g0 gx0 b0 bx0 g1 gx1 b1 bx1 w0 w1 v0 v1
    w0=$(now_us)
    g0=$(cpu_sample "$game_pid") || fail_with "$work/game.out" "the game ended"
    gx0=$(cpu_sample "$game_xpid") || fail_with "$work/xvfb.log" "an X server ended"
    sleep_until_us $(( w0 + lag_us ))
    v0=$(now_us)
    b0=$(cpu_sample "$bare_pid") || fail_with "$work/bare.out" "the bare program ended"
    bx0=$(cpu_sample "$bare_xpid") || fail_with "$work/xvfb.log" "an X server ended"
    sleep_until_us "$end_us"
    w1=$(now_us)
    g1=$(cpu_sample "$game_pid") || fail_with "$work/game.out" "the game ended"
    gx1=$(cpu_sample "$game_xpid") || fail_with "$work/xvfb.log" "an X server ended"
    sleep_until_us $(( w1 + lag_us ))
    v1=$(now_us)
    b1=$(cpu_sample "$bare_pid") || fail_with "$work/bare.out" "the bare program ended"
    bx1=$(cpu_sample "$bare_xpid") || fail_with "$work/xvfb.log" "an X server ended"
    [[ -n "$driver" ]] && stop_pid "$driver"
    screenshot "$game_x" "$work/$stretch-game.png"
    {
      echo "wall $(( w1 - w0 ))"
      echo "bare_wall $(( v1 - v0 ))"
      echo "game_cpu $(cpu_between "$g0" "$g1")"
      echo "game_x_cpu $(cpu_between "$gx0" "$gx1")"
      echo "game_presents $(presents_between "$work/game.log" $(( (w0 - t0) * 1000 )) $(( (w1 - t0) * 1000 )))"
      echo "bare_cpu $(cpu_between "$b0" "$b1")"
      echo "bare_x_cpu $(cpu_between "$bx0" "$bx1")"
      echo "bare_presents $(presents_between "$work/bare.log" $(( (v0 - bare_t0) * 1000 )) $(( (v1 - bare_t0) * 1000 )))"
    } >"$work/side-$stretch.txt"
  done
  kill -0 "$game_pid" 2>/dev/null || fail_with "$work/game.out" "the game ended during the measurement"
  echo "hwm $(hwm_of "$game_pid")" >>"$work/side-play.txt"
  echo "bare_hwm $(hwm_of "$bare_pid")" >>"$work/side-play.txt"
  stop_pid "$game_pid"
  stop_pid "$bare_pid"
  stop_pid "$game_watch"
  stop_pid "$bare_watch"
  stop_pid "$game_xpid"
  stop_pid "$bare_xpid"
  return 0
}

# --- Fresh starts: first picture, peak threads and memory ---
run_starts() {
  local i pid t0 line
  start_xvfb
  local x=$xvfb_display xpid=$xvfb_pid
  : >"$work/starts.txt"
  for (( i = 1; i <= starts; i++ )); do
    local log="$work/start-$i.log"
    launch "$x" "$log" "$work/start-$i.out" "$binary" "${qolt_args[@]}"
    pid=$launched_pid; t0=$launched_at
    start_watch "$pid" "$work/start-$i.peak" 0.01
    # Until the first picture, then a second more (at most 10 s in all).
    local deadline=$(( t0 + 10000000 )) seen=""
    while (( $(now_us) < deadline )); do
      if [[ -z "$seen" ]] && grep -q '^P [0-9]* . [0-9]* [0-9]* 1 ' "$log" 2>/dev/null; then
        seen=1
        deadline=$(( $(now_us) + 1000000 ))
      fi
      kill -0 "$pid" 2>/dev/null || break
      nap 0.05
    done
    local hwm
    hwm=$(hwm_of "$pid")
    stop_pid "$pid"
    stop_pid "$watch_pid"
    local first_present first_picture peak
    first_present=$(awk '$1 == "P" { print $2; exit }' "$log")
    first_picture=$(awk '$1 == "P" && $6 == "1" { print $2; exit }' "$log")
    read -r peak _ <"$work/start-$i.peak" || peak=0
    echo "${first_present:--} ${first_picture:--} $peak $hwm" >>"$work/starts.txt"
  done
  stop_pid "$xpid"
}

echo "cpu_compare: the game beside the bare replay ($(( menu_at + 2 * seconds + settle )) s)" >&2
run_side_by_side
echo "cpu_compare: $starts fresh starts" >&2
run_starts

# --- Report ----------------------------------------------------------------------------------
missed=0
value() { awk -v k="$2" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' "$1"; }
goal() {  # value limit unit
  if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v + 0 <= l + 0) }'; then
    echo "within the goal of $2$3"
  else
    missed=1
    echo "over the goal of $2$3"
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print 999 }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
# label cpu wall [pictures rows]
line() {
  awk -v l="$1" -v c="$2" -v w="$3" -v p="${4:-}" -v r="${5:-}" 'BEGIN {
    printf "  %-24s %7.3f s CPU  %5.1f %% of a core", l, c, 100 * c / w
    if (p != "") printf "   %5.1f pictures/s  %6.0f window rows/s", p / w, r / w
    printf "\n" }'
}

for stretch in menu play; do
  f="$work/side-$stretch.txt"
  wall=$(awk -v us="$(value "$f" wall)" 'BEGIN { printf "%.3f", us / 1e6 }')
  bare_wall=$(awk -v us="$(value "$f" bare_wall)" 'BEGIN { printf "%.3f", us / 1e6 }')
  g=$(value "$f" game_cpu); gx=$(value "$f" game_x_cpu)
  b=$(value "$f" bare_cpu); bx=$(value "$f" bare_x_cpu)
  read -r gp gr <<<"$(value "$f" game_presents)"
  read -r bp br <<<"$(value "$f" bare_presents)"
  echo "$stretch, $(printf '%.1f' "$wall") s side by side:"
  line "game (qolt)" "$g" "$wall" "$gp" "$gr"
  line "the game's X server" "$gx" "$wall"
  line "bare replay" "$b" "$bare_wall" "$bp" "$br"
  line "the bare one's X server" "$bx" "$bare_wall"
  # Shares of a core, so that the bare stretch's few microseconds more or less do not count.
  with_x=$(ratio "$(sum "$g" "$gx")" "$(awk -v a="$b" -v b="$bx" -v w="$bare_wall" -v v="$wall" 'BEGIN { print (a + b) * v / w }')")
  alone=$(ratio "$g" "$(awk -v a="$b" -v w="$bare_wall" -v v="$wall" 'BEGIN { print a * v / w }')")
  # The window's goals: play within 1.2x of the bare replay, the menu within 1.1x.
  limit=1.1
  [[ $stretch = play ]] && limit=1.2
  echo "  ratio (game + its X) / (bare + its X): $with_x, $(goal "$with_x" "$limit" x)"
  echo "  ratio game / bare, the programs alone: $alone"
done

# Memory and threads: the most of the fresh starts and of the side by side run.
read -r pass_threads _ <"$work/game.peak" || pass_threads=0
read -r bare_threads _ <"$work/bare.peak" || bare_threads=0
peak_threads=$(awk -v t="$pass_threads" '$3 > t { t = $3 } END { print t }' "$work/starts.txt")
peak_mib=$(awk -v h="$(value "$work/side-play.txt" hwm)" '$4 > h { h = $4 } END { printf "%.1f", h / 1024 }' "$work/starts.txt")
bare_mib=$(awk -v h="$(value "$work/side-play.txt" bare_hwm)" 'BEGIN { printf "%.1f", h / 1024 }')
worst_first=$(awk '$2 == "-" { w = 1e9; next } $2 / 1e6 > w { w = $2 / 1e6 } END { printf "%.0f", w }' "$work/starts.txt")
echo "start-up, $starts fresh starts:"
echo "  first picture (the first present with a pixel that is not black) at" \
     "$(awk '{ printf " %s", $2 == "-" ? "none" : sprintf("%.0f", $2 / 1e6) }' "$work/starts.txt") ms after the exec"
echo "  first present (the window's black clear) at" \
     "$(awk '{ printf " %s", $1 == "-" ? "none" : sprintf("%.0f", $1 / 1e6) }' "$work/starts.txt") ms"
echo "  slowest first picture $worst_first ms: $(goal "$worst_first" 120 " ms")"
echo "  (for comparison, the bare replay's window: its first present $(awk '$1 == "P" { printf "%.0f", $2 / 1e6; exit }' "$work/bare.log") ms after its exec)"
echo "peak memory (VmHWM) $peak_mib MiB: $(goal "$peak_mib" 24 " MiB")"
echo "peak threads $peak_threads: $(goal "$peak_threads" 4 "")"
echo "  (the fresh starts and the whole side by side run; the bare replay: $bare_mib MiB, $bare_threads threads)"
if [[ $keep = 1 ]]; then echo "logs, screenshots and the built helpers: $work" >&2; fi
if [[ $check = 1 && $missed = 1 ]]; then exit 3; fi
exit 0
