#!/usr/bin/env bash
# The libretro core in Debian's RetroArch under Xvfb, with a configuration of the test's own in a
# scratch folder (no sound device, the core's picture for screenshots, no lobby, no NAT
# traversal), checked against the headless runner:
#   - --max-frames=N --max-frames-ss: the screenshot is the headless runner's picture at N/60 s;
#   - SAVE_STATE, LOAD_STATE and QUIT over the network command interface on 127.0.0.1, and the
#     state written loads with `qolt --headless --load` and goes on as the core went on;
#   - keys sent to RetroArch's window (xdotool) with the core's recording on: the headless replay
#     of the recording ends on RetroArch's last picture;
#   - the same with rewinding (held) and run-ahead on;
#   - two instances in netplay on 127.0.0.1, the pad played on the host: the replays of both
#     instances' recordings (the client's from the state the host sent it) reach the same
#     picture and state at the last moment both played.
#   bash tools/retroarch_test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
core="$PWD/$build/src/libretro/qolt_libretro.so"
qolt="$PWD/$build/qolt"
same="python3 $PWD/tools/libretro/png_same_picture.py"
for tool in retroarch Xvfb xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "retroarch_test: $tool is missing (Debian: retroarch xvfb xdotool dbus)" >&2; exit 2; }
done
[ -f "$core" ] || { echo "retroarch_test: no core at $core" >&2; exit 2; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/qolt-retroarch-XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"; [ -z "${KEEP:-}" ] || echo "kept $scratch" >&2
}
trap cleanup EXIT
fail() { echo "retroarch_test: FAIL: $*" >&2; exit 1; }

exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$scratch/display")"

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
send() { python3 -c 'import socket,sys; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(sys.argv[2].encode(), ("127.0.0.1", int(sys.argv[1])))' "$1" "$2"; }

# A RetroArch home of its own: its configuration, the core's options, every folder it writes.
make_home() {  # NAME [config lines...]
  local home="$scratch/$1"; shift
  mkdir -p "$home"/{shots,saves,states,system,config}
  # The test's own lines first: RetroArch takes the first line of a name.
  : >"$home/retroarch.cfg"
  for line in "$@"; do echo "$line" >>"$home/retroarch.cfg"; done
  cat >>"$home/retroarch.cfg" <<CFG
audio_driver = "null"
audio_enable = "false"
video_driver = "gl"
video_vsync = "false"
video_gpu_screenshot = "false"
gamemode_enable = "false"
suspend_screensaver_enable = "false"
config_save_on_exit = "false"
quit_press_twice = "false"
savestate_file_compression = "false"
savestate_auto_save = "false"
savestate_auto_load = "false"
menu_driver = "rgui"
pause_nonactive = "false"
netplay_public_announce = "false"
netplay_nat_traversal = "false"
netplay_use_mitm_server = "false"
network_cmd_enable = "false"
screenshot_directory = "$home/shots"
savefile_directory = "$home/saves"
savestate_directory = "$home/states"
system_directory = "$home/system"
rgui_config_directory = "$home/config"
libretro_info_path = "$(dirname "$core")/info"
libretro_directory = "$(dirname "$core")"
core_options_path = "$home/options.cfg"
global_core_options = "true"
game_specific_options = "false"
CFG
  printf 'qolt_start_time = "12:00:00"\nqolt_record = "on"\n' >"$home/options.cfg"
  echo "$home"
}
retroarch_in() {  # HOME ARGS... (in the foreground)
  local home="$1"; shift
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    dbus-run-session -- retroarch -v --config "$home/retroarch.cfg" -L "$core" "$@" >>"$home/log" 2>&1
}
# The session's recording. (Run-ahead's second instance is a core of its own that records too:
# its file starts from the state it is handed, and is not the one looked at.)
recording_of() { { grep -L '^[0-9.]* from ' "$1"/saves/qolt/qolt-*[0-9].txt || true; } | head -1; }
# The headless runner's screenshot at the end of a recording (its last line's time).
# With run-ahead, RetroArch shows the frames ahead of the timeline played (the last pad held
# on), and the recording, the timeline, ends AHEAD frames before the picture shown.
replay_end() {  # RECORDING PNG [AHEAD]
  local at; at="$(tail -1 "$1" | cut -d' ' -f1)"
  at="$(python3 -c "from decimal import Decimal as D; t=int(D('$at')*10**9); n=-(-t*3//50000000)+${3:-0}
print(f'{n*50000000//3//10**9}.{n*50000000//3%10**9:09d}') if ${3:-0} else print('$at')")"
  { grep -v ' end$' "$1"; echo "$at screenshot $2"; echo "$at end"; } >"$1.check.txt"
  "$qolt" --headless --script "$1.check.txt"
}

# RetroArch keeps what it read of the info files in a cache beside them (core_info.cache): one
# left by an earlier build would hide the info file as it is now (its savestate features, which
# netplay needs). It is made again from the info file at the first start. (Reading the info file
# at every start instead, core_info_cache_enable = "false", made RetroArch's pictures of the key
# runs come a frame apart from the recordings.)
rm -f "$(dirname "$core")/info/core_info.cache"

echo "retroarch_test: screenshots after N frames"
for n in 1 300 421; do
  home="$(make_home "frames-$n")"
  retroarch_in "$home" --max-frames="$n" --max-frames-ss --max-frames-ss-path="$home/shots/ra.png" || fail "RetroArch for $n frames"
  at="$(python3 -c "n=$n; t=n*50000000//3; print(f'{t//10**9}.{t%10**9:09d}')")"
  printf '0 machine 12:00:00 1\n0 joystick 75 75\n%s screenshot %s\n%s end\n' "$at" "$home/headless.png" "$at" >"$home/script.txt"
  "$qolt" --headless --script "$home/script.txt"
  $same "$home/shots/ra.png" "$home/headless.png" || fail "frame $n: RetroArch's screenshot is not the headless picture at $at s"
  replay_end "$(recording_of "$home")" "$home/replay.png"
  $same "$home/shots/ra.png" "$home/replay.png" || fail "frame $n: the recording's replay"
done

echo "retroarch_test: SAVE_STATE, LOAD_STATE and QUIT over the network commands"
port="$(free_port)"
home="$(make_home commands 'network_cmd_enable = "true"' "network_cmd_port = \"$port\"")"
retroarch_in "$home" &
ra=$!
pids+=($ra)
sleep 3
send "$port" SAVE_STATE
for _ in $(seq 50); do [ -s "$home/states/QOLT.state" ] && break; sleep 0.1; done
[ -s "$home/states/QOLT.state" ] || fail "SAVE_STATE wrote no state"
cp "$home/states/QOLT.state" "$home/saved.state"
sleep 1
send "$port" LOAD_STATE
sleep 1
send "$port" QUIT
wait "$ra" || fail "RetroArch ended with status $?"
grep -q "Saved state to\|Saving state" "$home/log" || true
rec="$(recording_of "$home")"
# The recording is the timeline as played: after LOAD_STATE it goes on from the state's moment.
at="$(tail -1 "$rec" | cut -d' ' -f1)"
printf '%s screenshot %s\n%s end\n' "$at" "$home/loaded.png" "$at" >"$home/from-state.txt"
"$qolt" --headless --load "$home/saved.state" --script "$home/from-state.txt" || fail "qolt --headless --load of the core's state"
replay_end "$rec" "$home/replay.png"
$same "$home/loaded.png" "$home/replay.png" || fail "the state loaded headless does not go on as the core did"
[ "$(stat -c %s "$home/saved.state")" = "$(stat -c %s "$home/states/QOLT.state")" ] || fail "states of two sizes"

# A key sent to RetroArch's window, $win (found again when the one found before has gone:
# RetroArch may make its window again once the core has told its picture's size). Of the
# windows there, the newest (one RetroArch), or with win_pick=head the oldest (in netplay the
# host's, made again before the client came).
win_pick=tail
find_window() {  # (sed, not head: head would end xdotool's output early, a failure under pipefail)
  { xdotool search --name RetroArch 2>/dev/null || true; } | if [ "$win_pick" = head ]; then sed -n 1p; else sed -n '$p'; fi
}
send_key() {  # keydown|keyup KEY
  local try
  for try in 1 2 3 4 5; do
    xdotool "$1" --window "$win" "$2" 2>/dev/null && return 0
    win="$(find_window)"
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    sleep 0.2
  done
  fail "the key $2 could not be sent to RetroArch's window"
}

# Keys sent to the window while RetroArch runs for FRAMES frames; the recording's replay must
# end on its last picture.
keys_run() {  # NAME FRAMES AHEAD [config lines...]
  local name="$1" frames="$2" ahead="$3"; shift 3
  local home; home="$(make_home "$name" "$@" 'input_player1_start = "enter"' 'input_player1_b = "z"' \
    'input_player1_y = "a"' 'input_rewind = "r"')"
  retroarch_in "$home" --max-frames="$frames" --max-frames-ss --max-frames-ss-path="$home/shots/ra.png" &
  local ra=$!
  pids+=($ra)
  win="" win_pick=tail
  for _ in $(seq 100); do win="$(find_window)" && [ -n "$win" ] && break; sleep 0.1; done
  [ -n "$win" ] || fail "$name: no RetroArch window"
  sleep 1
  for k in Return Right z Left a Down Up Return q r; do
    send_key keydown "$k"; sleep 0.3; send_key keyup "$k"; sleep 0.2
  done
  wait "$ra" || fail "$name: RetroArch ended with status $?"
  local rec; rec="$(recording_of "$home")"
  grep -q ' key ' "$rec" || fail "$name: no key reached the game: $(cat "$rec")"
  replay_end "$rec" "$home/replay.png" "$ahead"
  $same "$home/shots/ra.png" "$home/replay.png" || fail "$name: the recording's replay does not end on RetroArch's picture"
  echo "$home"
}
echo "retroarch_test: keys sent to the window, replayed headless"
keys_run keys 20000 0 >/dev/null
echo "retroarch_test: the same with rewinding and run-ahead"
for second in false true; do
  keys_run "rewind-$second" 20000 2 'rewind_enable = "true"' 'rewind_granularity = "1"' 'run_ahead_enabled = "true"' \
    'run_ahead_frames = "2"' "run_ahead_secondary_instance = \"$second\"" >/dev/null
  echo "retroarch_test: ... run-ahead's second instance: $second"
done

# Netplay: a host and a client on 127.0.0.1, the pad played on the host's window (the RetroPad
# only: RetroArch's netplay carries no keyboard). The client's recording starts from the state
# the host sent it; both recordings replayed to the last moment both played give one picture
# and one state.
echo "retroarch_test: two instances in netplay"
port="$(free_port)"
host="$(make_home netplay-host 'input_player1_start = "enter"' 'input_player1_b = "z"' 'input_player1_y = "a"')"
client="$(make_home netplay-client)"
retroarch_in "$host" --host --port "$port" --max-frames=1800 &
host_pid=$!
pids+=($host_pid)
win="" win_pick=head
for _ in $(seq 100); do win="$(find_window)" && [ -n "$win" ] && break; sleep 0.1; done
[ -n "$win" ] || fail "netplay: no window of the host"
for _ in $(seq 100); do grep -q 'joined as player 1' "$host/log" && break; sleep 0.1; done
retroarch_in "$client" --connect 127.0.0.1 --port "$port" --max-frames=1200 &
pids+=($!)
for _ in $(seq 100); do grep -q 'has joined as player 2' "$host/log" && break; sleep 0.1; done
grep -q 'has joined as player 2' "$host/log" || fail "netplay: the client did not join: $(grep -i netplay "$client/log")"
win="$(find_window)"  # the host's window as it is now
# The keys go in as the X server's own (XTEST), which RetroArch reads, only to the window that
# has the focus: the host's, not the client's that came after it.
xdotool windowfocus --sync "$win" 2>/dev/null || true
for k in Return Right z Left a Return; do
  send_key keydown "$k"; sleep 0.3; send_key keyup "$k"; sleep 0.2
done
wait "$host_pid" || fail "netplay: the host ended with status $?"
host_rec="$(recording_of "$host")"
client_rec="$({ grep -l '^[0-9.]* from ' "$client"/saves/.netplay/qolt/qolt-*[0-9].txt || true; } | head -1)"
[ -n "$client_rec" ] || fail "netplay: the client made no recording from the host's state"
grep -q ' joystick \| button \| key ' <(tail -n +5 "$host_rec") || fail "netplay: the pad did not reach the game: $(cat "$host_rec")"
# The last moment both played: the client stops with its frames or when the host goes.
at="$(python3 -c 'import sys; print(min(sys.argv[1:], key=float))' "$(tail -1 "$host_rec" | cut -d' ' -f1)" \
  "$(tail -1 "$client_rec" | cut -d' ' -f1)")"
for rec in "$host_rec" "$client_rec"; do
  { grep -v ' end$' "$rec" | awk -v t="$at" '$1 + 0 <= t + 0'
    echo "$at screenshot $rec.png"; echo "$at state $rec.json"; echo "$at end"; } >"$rec.check.txt"
  (cd "$(dirname "$rec")" && "$qolt" --headless --script "$rec.check.txt") || fail "netplay: $rec does not replay"
done
grep -q ' joystick \| button ' <(tail -n +5 "$client_rec") || fail "netplay: the host's pad did not reach the client"
$same "$host_rec.png" "$client_rec.png" && cmp -s "$host_rec.json" "$client_rec.json" ||
  fail "netplay: the client's timeline is not the host's at $at s"
echo "retroarch_test: all passed"
