#!/usr/bin/env bash
# How many pixel writes one world update in play makes, overdraw included, and how much of its
# machine time goes to other things: game_bench's BM_UpdateWorldInPlay is run as built, and once
# more linked with a cost table whose pixel costs nothing. The difference in machine time is
# what the pixels cost; divided by the cost of one pixel it is the count of pixel writes.
#
#   bash tools/speed/pixel_writes.sh [-d BUILD_DIR]
#
#   -d BUILD_DIR  a configured build with the benchmarks (default build/default of this tree);
#                 game_bench is built there first if it is not up to date
#
# Needs cmake, ninja and the C++ compiler the build uses. Changes nothing in the tree or the build.
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$here/build/default"
while getopts "d:" opt; do
  case "$opt" in
    d) build="$OPTARG" ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
if [ ! -f "$build/build.ninja" ]; then
  echo "pixel_writes: no configured build in $build (cmake --preset default)" >&2
  exit 2
fi
cmake --build "$build" --target game_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

costs="$here/src/platform/costs.cpp"
pixel_ns=$(sed -n 's/^ *\.pixel = \([0-9'"'"']*\),.*/\1/p' "$costs" | head -1 | tr -d "'")
if [ -z "$pixel_ns" ]; then
  echo "pixel_writes: cannot find the pixel cost in $costs" >&2
  exit 2
fi
sed 's/^\( *\.pixel = \)[0-9'"'"']*,/\10,/' "$costs" > "$work/costs_free_pixels.cpp"

cd "$build"
# game_bench's own link line, with the free-pixel cost table put before the libraries.
link=$(ninja -t commands game_bench | tail -1 | sed 's/^: && //; s/ && :$//')
compiler=${link%% *}
"$compiler" -std=c++20 -O2 -I"$here/src" -c "$work/costs_free_pixels.cpp" -o "$work/costs_free_pixels.o"
link=${link/ -o game_bench / "$work/costs_free_pixels.o" -o "$work/game_bench_free_pixels" }
eval "$link"

machine_ms() {
  "$1" --benchmark_filter='^BM_UpdateWorldInPlay$' --benchmark_format=json 2>/dev/null |
    sed -n 's/.*"machine_ms": *\([0-9.e+-]*\).*/\1/p' | head -1
}
full=$(machine_ms "$build/game_bench")
rest=$(machine_ms "$work/game_bench_free_pixels")
awk -v f="$full" -v r="$rest" -v p="$pixel_ns" 'BEGIN {
  printf "one world update in play: %.3f ms of machine time\n", f
  printf "  with pixels free: %.3f ms (drawing commands, palette write, reads, statements)\n", r
  printf "  pixels: %.3f ms, at %d ns a pixel %.0f pixel writes\n", f - r, p, (f - r) * 1e6 / p
}'
