#!/usr/bin/env bash
# The measurements behind the behaviour that QUIRKS.md and the README's headless runner describe,
# taken with the headless runner, so that a sentence can be checked against the program:
#
#   bash tools/claims/quirk_checks.sh [-b BINARY]
#
#   -b BINARY  the program to ask (default build/default/qolt of this tree)
#
# Each check plays short scripts (the joystick attached at rest, times in virtual seconds) and
# prints what the program did:
#   opening     when the menu first shows, and a "2" and a space typed during the opening
#               animation (at 1.0 and 1.1 s): the game chosen and when
#   options     space on the first visit to the options screen: two spaces at once (the menu
#               takes one, the screen's first pass the other) and a single press 0.4 s after
#               the screen opened; which of them left the screen
#   quit        a "q" in play while standing: 48 runs of one press each, 1 ms apart from 12 s;
#               48 runs of three presses 47 ms apart; 48 runs of a key held for a second
#               (the first press, then repeats every 40 ms from 0.66 s on, as a keyboard's
#               repeat does); how many of each quit to the menu
#   trace       a jump to the right with the stick let go at the trace line where the figure
#               lands (at that line's t, and 1 ns after it): where the figure stops
# A game is told from the menu by the world update count: the menu makes none while it waits.
# Needs bash and grep. Prints only; exits 2 if the program cannot be run.
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
qolt="$here/build/default/qolt"
while getopts "b:" opt; do
  case "$opt" in
    b) qolt="$OPTARG" ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
  esac
done
if [ ! -x "$qolt" ]; then
  echo "quirk_checks: no program at $qolt (build it first: cmake --preset default && cmake --build --preset default)" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run SCRIPT_TEXT [options...]: plays the script in the work folder.
run() {
  printf '%s\n' "$1" > "$work/s.txt"
  shift
  (cd "$work" && "$qolt" --headless --script s.txt "$@")
}
# field FILE NAME: a number or string field of a state or trace line.
field() { grep -o "\"$2\":[^,}]*" "$1" | head -1 | cut -d: -f2 | tr -d '"'; }
# line N FILE: the trace line whose n is N.
line() { grep "\"n\":$1," "$2"; }

echo "== opening"
run "0 joystick 75 75
1.0 key 2
1.1 key space
3.7 end" --trace t.jsonl
echo "menu first drawn at t = $(field <(line 1 "$work/t.jsonl") t) s"
echo "\"2\" and space typed at 1.0 and 1.1 s: menu_choice $(field <(line 3 "$work/t.jsonl") menu_choice)" \
  "(1 is game B), chosen at t = $(field <(line 2 "$work/t.jsonl") t) s (the world update a chosen game makes)"

echo "== options"
to_options="0 joystick 75 75
4.0 key 2
4.1 key 2
4.2 key space"
run "$to_options
4.2 key space
4.5 state a.json
4.6 key space
4.9 state b.json
5 end"
echo "two spaces at 4.2 s (menu, first pass): world updates at 4.5 s $(field "$work/a.json" n) (1: still on the options screen);" \
  "after one more press at 4.6 s $(field "$work/b.json" n) (2: back at the menu)"
run "$to_options
4.6 key space
4.9 state b.json
5 end"
echo "one press at 4.6 s, 0.4 s after the screen opened: world updates at 4.9 s $(field "$work/b.json" n) (2: back at the menu)"

echo "== quit"
# quits PRESSES...: 1 if the presses (virtual seconds) quit the game by 13.5 s.
quits() {
  local text="0 joystick 75 75
4.5 key space"
  local t
  for t in "$@"; do text+=$'\n'"$t key q"; done
  run "$text
13.5 state q.json
13.5 end"
  # Standing in play makes some 42 world updates a second; the menu makes none.
  [ "$(field "$work/q.json" n)" -lt 100 ]
}
single=0 three=0 held=0
for k in $(seq 0 47); do
  t0=$((12000 + k))
  ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
  if quits "$(ms $t0)"; then single=$((single + 1)); fi
  if quits "$(ms $t0)" "$(ms $((t0 + 47)))" "$(ms $((t0 + 94)))"; then three=$((three + 1)); fi
  presses=("$(ms $t0)")
  for ((r = t0 + 660; r < t0 + 1000; r += 40)); do presses+=("$(ms $r)"); done
  if quits "${presses[@]}"; then held=$((held + 1)); fi
done
echo "one press: $single of 48 quit; three presses 47 ms apart: $three of 48 (all three eaten in $((48 - three)));" \
  "held a second: $held of 48"

echo "== trace"
jump="0 joystick 75 75
4.5 key space
11 joystick 200 75
11.5 button b down
12.0 button b up"
run "$jump
13 end" --trace t.jsonl
# The landing: the first line after the jump's top with the figure back on the floor (y 153).
landing=""
high=0
while IFS= read -r l; do
  y=$(field <(echo "$l") player_y)
  if [ "$y" != 153 ]; then high=1; elif [ "$high" = 1 ]; then landing="$l"; break; fi
done < "$work/t.jsonl"
t=$(field <(echo "$landing") t)
echo "landing line: n $(field <(echo "$landing") n), t $t, x $(field <(echo "$landing") player_x)"
secs=${t%.*}
nanos=$((10#${t#*.} + 1))
after=$(printf '%s.%09d' "$secs" "$nanos")
for at in "$t" "$after"; do
  run "$jump
$at joystick 75 75
13 state s.json
13 end"
  echo "stick let go at $at: the figure stops at x $(field "$work/s.json" player_x)"
done
