#!/usr/bin/env bash
# Made the version-1 save states in this folder, and what loading each must give, with the build
# of the day (QOLT 1, state file version 1). Kept as they were made: a later build must load
# them to the same picture and trace (tests/host/old_saves_test.cpp), or refuse them as made by
# an older QOLT once it no longer reads version 1. Run it again only for a new set of a new
# version, never to make the test pass.
#   bash tests/host/old_saves/make_old_saves.sh PATH/TO/qolt
set -euo pipefail
qolt="$(realpath "$1")"
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Each state: the script that saved it (its save line names the file).
declare -A scripts=(
  # The menu, its logo pulsing.
  [menu]=$'0 joystick 128 128\n5 save menu.qsave\n5 end\n'
  # Game A in play, walking right and back to rest, both enemies out.
  [play]=$'0 joystick 128 128\n4 key space\n11 joystick 200 128\n12 joystick 128 128\n13 save play.qsave\n13 end\n'
  # In the middle of a jump.
  [jump]=$'0 joystick 128 128\n4 key space\n11 button b down\n11.1 button b up\n11.5 save jump.qsave\n11.5 end\n'
  # The phase's banner with its tune sounding.
  [sound]=$'0 joystick 128 128\n4 key space\n6.5 save sound.qsave\n6.5 end\n'
)
# What is loaded from each: a space at 8 s (a game starts from the menu), and the picture at 16 s.
after=$'8 key space\n16 screenshot after.png\n16 end\n'

: >expected.txt
for name in menu play jump sound; do
  printf '%s' "${scripts[$name]}" >"$work/$name.script"
  (cd "$work" && "$qolt" --headless --script "$name.script")
  cp "$work/$name.qsave" "$name.qsave"
  printf '%s' "$after" >"$work/after.script"
  (cd "$work" && "$qolt" --headless --script after.script --load "$name.qsave" --trace trace.jsonl)
  cp "$work/after.png" "$name.png"
  lines=$(wc -l <"$work/trace.jsonl")
  hash=$(python3 -c 'import sys
h = 0xcbf29ce484222325
for b in open(sys.argv[1], "rb").read():
    h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
print("%016x" % h)' "$work/trace.jsonl")
  printf '%s %s %s\n' "$name" "$lines" "$hash" >>expected.txt
done
printf '%s' "$after" >after.script
for name in menu play jump sound; do printf '%s' "${scripts[$name]}" >"$name.script"; done
