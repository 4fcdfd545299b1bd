#!/usr/bin/env bash
# Runs the game's real window under a virtual X display and takes screenshots of it, to look
# at what a player sees without a monitor.
#
#   tools/xvfb_screenshot.sh [options] [--] [qolt options]
#
#   -b BINARY   the qolt program (default: build/sdl/qolt beside this script's repo)
#   -o PREFIX   screenshots go to PREFIX-<seconds>s.png (default: /tmp/qolt-shot)
#   -t TIMES    seconds after the start at which to take screenshots (default: 3)
#   -k KEYS     keys to type, as "SECONDS:KEY[,SECONDS:KEY...]" with xdotool key names
#               (e.g. "8:space,9:Right"); needs xdotool
#   -c SECONDS  also report the CPU time the program used for SECONDS seconds (utime + stime
#               from /proc), as a percentage of one core
#   -C START    ... starting START seconds after the program (default 2)
#   -s WxH      size of the virtual screen (default 1280x1024)
#   -w          run a window manager (openbox) too, for full screen and resizing to behave as
#               on a desktop
#   -r SIZES    resize the window, as "SECONDS:WxH[,...]"; needs xdotool
#
# The screenshot is of the whole virtual screen; the window sits centred on it. Each shot is
# also cropped to the window as PREFIX-<seconds>s-window.png when xdotool is there (with -w
# the crop may be off by the window manager's title bar). Needs Xvfb, ImageMagick (import, or
# xwd from x11-apps and convert) and bc; -k and -r need xdotool, -w openbox.
#
# Example: the menu, then game A started with the space bar, and the CPU use in play:
#   tools/xvfb_screenshot.sh -t 5,12 -k 6:space -C 8 -c 20
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
binary="$here/build/sdl/qolt"
prefix=/tmp/qolt-shot
times=3
keys=""
cpu=""
cpu_from=2
size=1280x1024
wm=""
resizes=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    -b) binary="$2"; shift 2 ;;
    -o) prefix="$2"; shift 2 ;;
    -t) times="$2"; shift 2 ;;
    -k) keys="$2"; shift 2 ;;
    -c) cpu="$2"; shift 2 ;;
    -C) cpu_from="$2"; shift 2 ;;
    -s) size="$2"; shift 2 ;;
    -w) wm=openbox; shift ;;
    -r) resizes="$2"; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,26p' "$0"; exit 0 ;;
    *) break ;;
  esac
done

for tool in Xvfb; do
  command -v "$tool" >/dev/null || { echo "xvfb_screenshot: $tool is missing (apt-get install xvfb)" >&2; exit 2; }
done
if command -v import >/dev/null && import -version 2>/dev/null | grep -q ImageMagick; then
  grab() { import -display "$DISPLAY" -window root "$1"; }
elif command -v xwd >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick; then
  grab() { xwd -display "$DISPLAY" -root -silent | convert xwd:- "$1"; }
else
  echo "xvfb_screenshot: needs ImageMagick (apt-get install imagemagick x11-apps)" >&2
  exit 2
fi
[[ -x "$binary" ]] || { echo "xvfb_screenshot: no program at $binary (build it first)" >&2; exit 2; }

# A free display number.
display=99
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
game_pid=""
wm_pid=""
cleanup() {
  # The program first (a terminate request closes its window like a player would), then the
  # display it is on.
  if [[ -n "$game_pid" ]]; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  if [[ -n "$wm_pid" ]]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
if [[ -n "$wm" ]]; then
  command -v "$wm" >/dev/null || { echo "xvfb_screenshot: -w needs $wm (apt-get install $wm)" >&2; exit 2; }
  "$wm" >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
fi

"$binary" "$@" &
game_pid=$!
start=$(date +%s.%N)

# Every timed action, sorted: "seconds kind argument".
actions=()
IFS=',' read -ra shot_times <<<"$times"
for t in "${shot_times[@]}"; do actions+=("$t shot $t"); done
if [[ -n "$keys" ]]; then
  command -v xdotool >/dev/null || { echo "xvfb_screenshot: -k needs xdotool" >&2; exit 2; }
  IFS=',' read -ra key_list <<<"$keys"
  for k in "${key_list[@]}"; do actions+=("${k%%:*} key ${k#*:}"); done
fi
if [[ -n "$resizes" ]]; then
  command -v xdotool >/dev/null || { echo "xvfb_screenshot: -r needs xdotool" >&2; exit 2; }
  IFS=',' read -ra size_list <<<"$resizes"
  for r in "${size_list[@]}"; do actions+=("${r%%:*} resize ${r#*:}"); done
fi
if [[ -n "$cpu" ]]; then
  actions+=("$cpu_from cpu_start -")
  actions+=("$(echo "$cpu_from + $cpu" | bc) cpu_end -")
fi

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
cpu0=0
while read -r at kind arg; do
  now=$(date +%s.%N)
  delay=$(echo "$start + $at - $now" | bc)
  if (( $(echo "$delay > 0" | bc) )); then sleep "$delay"; fi
  kill -0 "$game_pid" 2>/dev/null || { echo "xvfb_screenshot: the program ended early" >&2; wait "$game_pid" || true; exit 1; }
  case "$kind" in
    shot)
      out="$prefix-${arg}s.png"
      grab "$out"
      echo "$out"
      if command -v xdotool >/dev/null; then
        wid=$(xdotool search --name '^QOLT$' 2>/dev/null | head -1 || true)
        if [[ -n "$wid" ]]; then
          eval "$(xdotool getwindowgeometry --shell "$wid")"
          convert "$out" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$prefix-${arg}s-window.png"
          echo "$prefix-${arg}s-window.png (${WIDTH}x${HEIGHT})"
        fi
      fi
      ;;
    key)
      wid=$(xdotool search --name '^QOLT$' 2>/dev/null | head -1 || true)
      if [[ -n "$wid" ]]; then xdotool key --window "$wid" "$arg"; else xdotool key "$arg"; fi
      ;;
    resize)
      wid=$(xdotool search --name '^QOLT$' 2>/dev/null | head -1 || true)
      [[ -n "$wid" ]] && xdotool windowsize "$wid" "${arg%x*}" "${arg#*x}"
      ;;
    cpu_start) cpu0=$(cpu_ticks); cpu_wall0=$(date +%s.%N) ;;
    cpu_end)
      cpu1=$(cpu_ticks)
      wall=$(echo "$(date +%s.%N) - $cpu_wall0" | bc)
      echo "cpu: $(echo "scale=1; ($cpu1 - $cpu0) * 100 / $ticks / $wall" | bc)% of one core over ${wall%.*} s" \
           "($((cpu1 - cpu0)) ticks of 1/$ticks s)"
      ;;
  esac
done < <(printf '%s\n' "${actions[@]}" | sort -g)
