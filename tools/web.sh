#!/usr/bin/env bash
# Builds QOLT for the browser (emscripten, preset "web") and then either serves it for a person
# to open, or runs the end-to-end test in headless Chromium. Installs what is missing on a
# Debian or Ubuntu machine first.
#   bash tools/web.sh serve     build, then serve the page (build/web/page: its own files only)
#                               on http://127.0.0.1:8080/
#                               (QOLT_WEB_PORT=N for another port)
#   bash tools/web.sh test      build, then run tests/web/e2e.mjs; closes with "N passed, N failed"
#   bash tools/web.sh dist DIR  build, then write the page as a folder to host anywhere: the page, its
#                               script and wasm, icons, a web app manifest and a service worker for
#                               playing offline, named for their content (tools/web_dist.py)
#   bash tools/web.sh test-dist build, write the folder to a scratch place, serve it with a plain
#                               static server and play it, then again offline (tests/web/dist.mjs)
#   bash tools/web.sh measure   build, then print the page's sizes, start-up time, frame rate and CPU use,
#                               and its CPU against a bare page that shows the same rows (tests/web/measure.mjs)
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-serve}"
case "$what" in
  serve | test | test-dist | measure) ;;
  dist)
    if [ "$#" -ne 2 ] || [ -z "$2" ]; then echo "usage: bash tools/web.sh dist DIR" >&2; exit 2; fi
    dist_dir="$2"
    ;;
  *) echo "usage: bash tools/web.sh serve|test|test-dist|measure, or bash tools/web.sh dist DIR" >&2; exit 2 ;;
esac

# A failure before the tests ran still ends with the closing line the test runner would print.
closing_line_on_failure() {
  local status=$?
  if [ "$status" -ne 0 ] && { [ "$what" = test ] || [ "$what" = test-dist ]; } && [ -z "${tests_ran:-}" ]; then
    echo "web: the set-up or the build failed (status $status)" >&2
    echo "0 passed, 1 failed"
  fi
  exit "$status"
}
trap closing_line_on_failure EXIT

# --- What is missing -----------------------------------------------------------------------------
packages=()
need_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" || packages+=("$1"); }
need_command() { command -v "$1" >/dev/null 2>&1 || packages+=("$2"); }

need_command emcc emscripten
need_command cmake cmake
need_command ninja ninja-build
need_command python3 python3
if [ "$what" != serve ]; then
  # The headless runner draws the reference pictures; Chromium and node run the test.
  need_command g++ g++
  need_command pkg-config pkg-config
  need_package libpng-dev
  need_package libcli11-dev
  if [ "$what" != dist ]; then
    need_command chromium chromium
    need_command node nodejs
    need_command npm npm
  fi
fi

if [ "${#packages[@]}" -gt 0 ]; then
  echo "web: installing ${packages[*]}"
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
  else
    echo "web: please install these packages first: ${packages[*]}" >&2
    exit 1
  fi
fi

# --- Build -----------------------------------------------------------------------------------------
# Emscripten's optimising link steps load node packages from Debian's folder.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
cmake --preset web >/dev/null
cmake --build --preset web

case "$what" in
  serve)
    port="${QOLT_WEB_PORT:-8080}"
    echo "web: QOLT is at http://127.0.0.1:${port}/ (Ctrl+C stops the server)"
    trap - EXIT
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/page
    ;;
esac

# The native programs the page needs besides: the headless runner for the reference pictures and
# the icon writer, in a folder of their own (no window, no tests).
native_targets=(qolt_icons)
[ -z "${QOLT_NATIVE:-}" ] && native_targets+=(qolt)
cmake -S . -B build/web-native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOLT_WITH_SDL=OFF -DQOLT_TESTS=OFF -DQOLT_BENCH=OFF >/dev/null
cmake --build build/web-native --target "${native_targets[@]}"
export QOLT_NATIVE="${QOLT_NATIVE:-$PWD/build/web-native/qolt}"

# The folder to host: the page's files, named for their content, with its icons drawn from the figure.
write_dist() {
  local icons
  icons="$(mktemp -d "${TMPDIR:-/tmp}/qolt-web-icons-XXXXXX")"
  if ./build/web-native/qolt_icons 192 "$icons/icon-192.png" 512 "$icons/icon-512.png" &&
     python3 tools/web_dist.py build/web/page "$icons" "$1"; then
    rm -rf "$icons"
  else
    local status=$?
    rm -rf "$icons"
    return "$status"
  fi
}
if [ "$what" = dist ]; then
  write_dist "$dist_dir"
  echo "web: the page is in $dist_dir, to serve as it is from any folder of a web server:"
  (cd "$dist_dir" && ls -l)
  exit 0
fi

# playwright-core only drives the Chromium installed above; it downloads no browser of its own.
if [ ! -d tests/web/node_modules/playwright-core ] ||
   [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

if [ "$what" = test-dist ]; then
  dist_dir="$(mktemp -d "${TMPDIR:-/tmp}/qolt-web-dist-XXXXXX")"
  trap 'status=$?; rm -rf "$dist_dir"; exit $status' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if ! write_dist "$dist_dir/page"; then
    echo "web: writing the page's folder failed" >&2
    echo "0 passed, 1 failed"
    exit 1
  fi
fi

tests_ran=1
case "$what" in
  test) node tests/web/e2e.mjs ;;
  test-dist) node tests/web/dist.mjs "$dist_dir/page" ;;
  measure) node tests/web/measure.mjs ;;
esac
