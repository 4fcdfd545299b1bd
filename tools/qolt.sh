#!/usr/bin/env bash
# Installs what is missing on a Debian or Ubuntu machine, builds QOLT, and then either starts
# the game (play) or runs every test (test).
#   bash tools/qolt.sh play [game options...]
#   bash tools/qolt.sh test
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-play}"
shift || true

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev libcli11-dev libboost-context-dev retroarch-dev)
if [ "$what" = test ]; then
  packages+=(xvfb xauth clang-14 libclang-rt-14-dev)
  # The install check: the Debian package's tools and the checkers of what it installs.
  packages+=(dpkg-dev lintian devscripts desktop-file-utils appstream groff man-db mandoc python3)
  # The Python package's suite (Debian's python3 sees these).
  packages+=(python3-numpy python3-pytest python3-distributed)
  # The libretro core, and the RetroArch it is tested in (under Xvfb, keys sent by xdotool).
  packages+=(retroarch xdotool dbus)
fi

missing=()
if command -v dpkg-query >/dev/null 2>&1; then
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
else
  for tool in g++ cmake ninja; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "qolt: installing ${missing[*]}"
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "qolt: please install these packages first: ${missing[*]}" >&2
    exit 1
  fi
fi

cmake --preset default >/dev/null
cmake --build --preset default

case "$what" in
  play) exec ./build/default/qolt "$@" ;;
  test)
    ctest --preset default
    # The Python package over the C library, with Debian's python3 (another python3 may come
    # first on the PATH). Exit 5 is pytest finding no tests: a suite that ran nothing fails.
    status=0
    /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/python || status=$?
    if [ "$status" -eq 5 ]; then echo "qolt: the Python suite found no tests" >&2; exit 1; fi
    [ "$status" -eq 0 ] || exit "$status"
    # The libretro core in Debian's RetroArch under Xvfb, against the headless runner.
    bash tools/retroarch_test.sh build/default
    # The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer (clang), then
    # a minute of each libFuzzer target on its seed corpus; any finding fails the run.
    cmake --preset asan >/dev/null
    cmake --build --preset asan
    ctest --preset asan
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    bash fuzz/run_fuzzers.sh 60 build/fuzz
    # The program as it is installed: cmake --install, the Debian package with lintian, and the
    # package installed with apt-get, run and removed again.
    bash tools/package_check.sh
    # The browser version, end to end in headless Chromium, against this build's headless runner.
    QOLT_NATIVE="$PWD/build/default/qolt" bash tools/web.sh test
    # The page as a folder to host: served by a plain static server, played, played again offline.
    QOLT_NATIVE="$PWD/build/default/qolt" bash tools/web.sh test-dist
    ;;
  *) echo "usage: bash tools/qolt.sh play|test" >&2; exit 2 ;;
esac
