#!/usr/bin/env bash
# Builds QOLT as it is installed (preset "package"), installs it into a scratch prefix with
# `cmake --install` and checks what went where with the ecosystem's own checkers; builds the
# Debian package with CPack and runs lintian on it; then installs the package on this machine
# with apt-get (which brings its dependencies), runs the installed program, removes the
# package and checks that nothing of it is left. Needs root (or sudo) for that last part; a
# machine that has a qolt package installed already keeps it, and that part is left out.
# One run at a time on a machine: a second waits for the first (they would share the build
# folder and the machine's package). The programs run with settings and save states of their
# own, in the scratch folder, never the user's.
#   bash tools/package_check.sh        closes with "package: N passed, N failed[, ...]"
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"

# One check at a time on a machine (the .deb is installed and purged system-wide). The lock is
# held on the temporary folder itself, so that no lock file is left behind.
lock="${TMPDIR:-/tmp}"
exec 9<"$lock"
if ! flock -n 9; then
  echo "package: another package check is running (it holds $lock); waiting for it to end"
  flock 9
fi

passed=0
failed=0
notes=()
work="$(mktemp -d "${TMPDIR:-/tmp}/qolt-package-XXXXXX")"
mkdir -p "$work/config" "$work/data"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
window_pid=
installed_here=
as_root=()
cleanup() {
  local status=$?
  if [ -n "$window_pid" ]; then kill -KILL "$window_pid" 2>/dev/null || true; fi
  if [ -n "$installed_here" ]; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq qolt >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

ok() { passed=$((passed + 1)); echo "ok    $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1"; shift; local line; for line in "$@"; do echo "      $line"; done; }
# Runs a check: `check NAME COMMAND...`; its output is shown only when it fails.
check() {
  local name="$1" out
  shift
  if out="$("$@" 2>&1)"; then ok "$name"; else fail "$name" "${out//$'\n'/$'\n'      }"; fi
}

# --- Build, install into a prefix, package ---------------------------------------------------------
cmake --preset package >/dev/null
cmake --build --preset package
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)"
app_id="$(sed -n 's/^QOLT_APP_ID:STRING=//p' build/package/CMakeCache.txt)"
bindir="$(sed -n 's/^CMAKE_INSTALL_BINDIR:PATH=//p' build/package/CMakeCache.txt)"
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/package/CMakeCache.txt)"
[ -n "$version" ] && [ -n "$app_id" ] && [ -n "$bindir" ] && [ -n "$libdir" ] || { echo "package: cannot read the build's version, id or bin folder" >&2; exit 1; }
cmake --install build/package --prefix "$work/prefix" >/dev/null
rm -f build/package/qolt_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb="$repo/build/package/qolt_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: cpack made no $deb" >&2; exit 1; }

# --- What an installed QOLT must hold and do, under PREFIX (its programs in PREFIX/$bindir) ---------
icon_check='
import struct, sys, zlib
path, size = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h, depth, kind = struct.unpack(">IIBB", data[16:26])
assert (w, h) == (size, size), f"{w}x{h}, not {size}x{size}"
assert (depth, kind) == (8, 6), f"depth {depth}, colour type {kind}: not 8-bit RGBA"
pos, idat = 8, b""
while pos < len(data):
    n, = struct.unpack(">I", data[pos:pos + 4])
    if data[pos + 4:pos + 8] == b"IDAT": idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a = line[x - 4] if x >= 4 else 0
        b = prev[x]
        c = prev[x - 4] if x >= 4 else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + ((a + b) >> 1)) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
alpha = [[r[x * 4 + 3] for x in range(w)] for r in rows]
assert all(a in (0, 255) for r in alpha for a in r), "alpha other than 0 and 255: not crisp"
assert all(alpha[y][x] == 0 for y in (0, h - 1) for x in (0, w - 1)), "a corner is not transparent"
opaque = sum(a == 255 for r in alpha for a in r)
assert opaque * 4 >= w * h // 8, f"only {opaque} opaque pixels: the figure fills too little of it"
'

check_installed() {
  local prefix="$1" where="$2" prog="$1/$bindir/qolt" out
  local share="$prefix/share" doc="$prefix/share/doc/qolt"
  local missing=() f
  for f in "$prog" "$prefix/libexec/qolt/qolt-window" "$share/applications/$app_id.desktop" \
           "$share/metainfo/$app_id.metainfo.xml" "$share/man/man6/qolt.6.gz" "$doc/README.md" \
           "$doc/QUIRKS.md" "$doc/copyright" "$doc/changelog.gz" "$prefix/$libdir/libretro/qolt_libretro.so" \
           "$prefix/$libdir/libretro/qolt_libretro.libretro" "$share/libretro/info/qolt_libretro.info" \
           "$share/metainfo/$app_id.libretro.metainfo.xml"; do
    [ -f "$f" ] || missing+=("${f#"$prefix"/}")
  done
  for size in 16 32 48 64 128 256; do
    f="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$f" ] || missing+=("${f#"$prefix"/}")
  done
  if [ "${#missing[@]}" -eq 0 ]; then ok "$where: every file in its place"; else fail "$where: every file in its place" "missing: ${missing[*]}"; fi

  check "$where: the desktop entry passes desktop-file-validate" desktop-file-validate "$share/applications/$app_id.desktop"
  check "$where: the AppStream metadata passes appstreamcli validate --no-net" \
    appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
  check "$where: the libretro core's AppStream add-on passes appstreamcli validate --no-net" \
    appstreamcli validate --no-net "$share/metainfo/$app_id.libretro.metainfo.xml"
  check "$where: the libretro core's add-on extends RetroArch's id" \
    grep -q '<extends>com.libretro.RetroArch</extends>' "$share/metainfo/$app_id.libretro.metainfo.xml"
  check "$where: the libretro core exports the retro_* functions and nothing else" sh -c "
    syms=\$(nm -D --defined-only '$prefix/$libdir/libretro/qolt_libretro.so' | awk '\$2 == \"T\" { print \$3 }')
    echo \"\$syms\" | grep -qx retro_run && ! echo \"\$syms\" | grep -vq '^retro_' || { echo \"\$syms\"; exit 1; }"
  check "$where: the core's info and GNOME Games descriptor name the module and this version" sh -c "
    grep -qx 'display_version = \"$version\"' '$share/libretro/info/qolt_libretro.info' &&
    grep -qx 'Module=qolt_libretro.so' '$prefix/$libdir/libretro/qolt_libretro.libretro'"
  for size in 16 32 48 64 128 256; do
    check "$where: the ${size}x${size} icon is the figure, crisp, on a transparent square" \
      python3 -c "$icon_check" "$share/icons/hicolor/${size}x${size}/apps/$app_id.png" "$size"
  done

  zcat "$share/man/man6/qolt.6.gz" >"$work/qolt.6"
  check "$where: man -l renders the manual page" sh -c "MANWIDTH=80 man -l '$share/man/man6/qolt.6.gz' | grep -q 'SYNOPSIS'"
  check "$where: groff -ww finds nothing to warn about" sh -c "out=\$(groff -ww -man -z '$work/qolt.6' 2>&1); [ -z \"\$out\" ] || { echo \"\$out\"; exit 1; }"
  check "$where: mandoc -T lint finds nothing to warn about" mandoc -T lint -W warning "$work/qolt.6"
  # Every option --help names, and every command of the script language, is in the manual.
  local undocumented=() opt
  for opt in $("$prog" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${opt//-/\\-}" "$work/qolt.6" || undocumented+=("$opt")
  done
  for opt in key joystick "button a down" screenshot state save end machine from; do
    grep -qE "^\.(B|BI|BR) \"?$opt" "$work/qolt.6" || undocumented+=("script: $opt")
  done
  if [ "${#undocumented[@]}" -eq 0 ]; then ok "$where: the manual documents every option and script command"
  else fail "$where: the manual documents every option and script command" "not in the manual: ${undocumented[*]}"; fi

  # Built with the hardening Debian asks for: position-independent, relocations read-only and
  # bound at start (RELRO, BIND_NOW), the stack protector and stack clash protection, the
  # fortified libc calls. Not control flow integrity: the preset compiles with -fcf-protection,
  # but the linker drops the programs' CET marking, since Debian's start files (Scrt1.o, crti.o)
  # carry none.
  local bin
  for bin in "$prog" "$prefix/libexec/qolt/qolt-window" "$prefix/$libdir/libretro/qolt_libretro.so"; do
    check "$where: ${bin##*/} is built hardened (hardening-check)" hardening-check --quiet --nocfprotection "$bin"
  done

  # One version: the program's, the manual's, the metadata's release (and the package's, below).
  out="$("$prog" --version)" || true
  local man_version meta_version
  man_version="$(sed -n 's/^\.TH QOLT 6 "[^"]*" "qolt \([^"]*\)".*/\1/p' "$work/qolt.6")"
  meta_version="$(grep -o '<release version="[^"]*"' "$share/metainfo/$app_id.metainfo.xml" | cut -d'"' -f2)"
  if [ "$out" = "qolt $version" ] && [ "$man_version" = "$version" ] && [ "$meta_version" = "$version" ]; then
    ok "$where: qolt --version, the manual and the metadata say $version"
  else
    fail "$where: qolt --version, the manual and the metadata say $version" \
      "--version: '$out', manual: '$man_version', metadata: '$meta_version'"
  fi

  # A headless script: the same screenshot and state as the build's own program.
  local run="$work/run-$where"
  mkdir -p "$run/installed" "$run/built"
  printf '0 joystick 75 75\n4.5 key space\n14 screenshot shot.png\n14 state state.json\n14 end\n' >"$run/script.txt"
  if (cd "$run/installed" && "$prog" --headless --script ../script.txt) &&
     (cd "$run/built" && "$repo/build/package/qolt" --headless --script ../script.txt) &&
     cmp -s "$run/installed/shot.png" "$run/built/shot.png" && cmp -s "$run/installed/state.json" "$run/built/state.json"; then
    ok "$where: a headless script gives the build's own screenshot and state"
  else
    fail "$where: a headless script gives the build's own screenshot and state" "$(ls -l "$run"/*/ 2>&1)"
  fi
  if "$prog" --dump-sprites "$run/sprites" && [ "$(find "$run/sprites" -name '*.png' | wc -l)" -eq 24 ]; then
    ok "$where: --dump-sprites writes the 24 pictures"
  else
    fail "$where: --dump-sprites writes the 24 pictures" "$(ls "$run/sprites" 2>&1)"
  fi

  # A window run is handed to the window program in the libexec folder: a recorded session
  # (SDL's dummy video and audio; SDL turns SIGTERM into closing the window) that replays.
  rm -f "$run/session.txt"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$prog" --mute --record "$run/session.txt" >"$run/window.log" 2>&1 &
  window_pid=$!
  local waited=0
  while [ "$waited" -lt 100 ] && ! grep -q machine "$run/session.txt" 2>/dev/null; do sleep 0.1; waited=$((waited + 1)); done
  sleep 0.5
  kill -TERM "$window_pid" 2>/dev/null || true
  local window_status=0
  wait "$window_pid" || window_status=$?
  window_pid=
  if [ "$window_status" -eq 0 ] && head -n1 "$run/session.txt" 2>/dev/null | grep -q ' machine ' &&
     tail -n1 "$run/session.txt" | grep -q ' end$' && "$prog" --headless --script "$run/session.txt"; then
    ok "$where: qolt hands a window run to its window program, whose recording replays"
  else
    fail "$where: qolt hands a window run to its window program, whose recording replays" \
      "status $window_status; $(cat "$run/window.log" "$run/session.txt" 2>&1)"
  fi
}

check_installed "$work/prefix" "cmake --install"

# --- The Debian package ------------------------------------------------------------------------------
fields="$(dpkg-deb -f "$deb" Package Version Section Depends Description)"
if grep -q "^Version: $version$" <<<"$fields" && grep -q '^Section: games$' <<<"$fields" &&
   grep -q '^Depends: .*libsdl2' <<<"$fields" && grep -q '^Depends: .*libpng' <<<"$fields" &&
   [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ]; then
  ok "the package: version $version, section games, dependencies from the libraries it links, a description"
else
  fail "the package: version $version, section games, dependencies from the libraries it links, a description" "$fields"
fi
# lintian says "running with root privileges is not recommended" when run as root.
lintian_status=0
# Its own temporary files (it leaves some behind) go into the scratch folder, which goes at the end.
mkdir -p "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" lintian --fail-on error --display-info "$deb" >"$work/lintian.txt" 2>&1 || lintian_status=$?
out="$(grep -v 'running with root privileges' "$work/lintian.txt" || true)"
if [ "$lintian_status" -eq 0 ]; then
  ok "lintian reports no errors${out:+ (it says: ${out//$'\n'/; })}"
else
  fail "lintian reports no errors" "$out"
fi

# --- Installed on this machine with apt-get, run, removed ------------------------------------------
if [ "$(id -u)" = 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo)
else
  as_root=(none)
fi
if [ "${as_root[*]}" = none ]; then
  notes+=("the install with apt-get was left out: it needs root or sudo")
elif dpkg-query -W -f='${Status}' qolt 2>/dev/null | grep -q "install ok installed"; then
  notes+=("the install with apt-get was left out: a qolt package is installed on this machine already")
else
  installed_here=1
  if "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; then
    ok "apt-get installs the package and what it depends on"
    dpkg-query -L qolt >"$work/files.txt"
    check_installed /usr "installed package"
    if "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq qolt >"$work/apt.log" 2>&1 &&
       ! dpkg-query -W -f='${Status}' qolt 2>/dev/null | grep -q "installed"; then
      installed_here=
      left=()
      while IFS= read -r f; do
        # The package's own files and folders; the shared ones (/usr, /usr/share/..., the
        # frontends' libretro folders) stay.
        case "$f" in /. | /usr | /usr/games | /usr/libexec | /usr/share | /usr/share/applications | \
          /usr/share/doc | /usr/share/icons | /usr/share/icons/hicolor | /usr/share/icons/hicolor/* | \
          /usr/share/man | /usr/share/man/man6 | /usr/share/metainfo | /usr/lib | "/usr/$(dirname "$libdir")" | \
          "/usr/$libdir" | "/usr/$libdir/libretro" | /usr/share/libretro | /usr/share/libretro/info) [ -d "$f" ] && continue ;; esac
        [ -e "$f" ] && left+=("$f")
      done <"$work/files.txt"
      if [ "${#left[@]}" -eq 0 ]; then ok "apt-get purge removes it and nothing of it is left ($(wc -l <"$work/files.txt") paths)"
      else fail "apt-get purge removes it and nothing of it is left" "left: ${left[*]}"; fi
    else
      fail "apt-get purge removes it" "$(cat "$work/apt.log")"
    fi
  else
    fail "apt-get installs the package and what it depends on" "$(cat "$work/apt.log")"
  fi
fi

for n in "${notes[@]}"; do echo "note  $n"; done
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
