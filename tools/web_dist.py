#!/usr/bin/env python3
"""Writes the browser version as a folder to host anywhere: the page, its script and wasm, the
icons, a web app manifest and a service worker that keeps them all for playing offline.

    python3 tools/web_dist.py PAGE_DIR ICON_DIR OUT_DIR

PAGE_DIR is the web build's page folder (index.html, qolt_web.js, qolt_web.wasm), ICON_DIR
holds icon-192.png and icon-512.png (the game's figure, drawn by the build's qolt_icons). Every
file but the page and the service worker, whose addresses must stay the same, is named for its
content (name.HASH.ext), so a browser never mixes the parts of two versions: a new version is
new names, which the new page and the new service worker name. The service worker keeps a
version only with all its files whole (each checked against its hash) and answers the page from
what it keeps, so that an installed copy plays on while its server is updated.

OUT_DIR is made when it is not there; a folder that holds anything but an earlier copy of these
files is refused (status 2), so that nothing of the user's is written over. Scratch files that an
earlier run stopped half way left there (.web_dist-XXXXXXXX) are removed. Of an earlier copy,
the new files are written first, then the page and the service worker, then the old files that
are no longer named are removed: a server that serves the folder meanwhile serves one version or
the other, whole.
"""
import hashlib
import json
import os
import re
import sys
import tempfile

ICON_SIZES = (192, 512)
# The names a copy of these files has: anything else in OUT_DIR is not ours.
OURS = re.compile(r"^(index\.html|sw\.js|qolt_web\.[0-9a-f]{16}\.(js|wasm)|icon-\d+\.[0-9a-f]{16}\.png|"
                  r"manifest\.[0-9a-f]{16}\.webmanifest)$")
# The scratch files this writer makes beside their places (tempfile's names), which a run that
# was stopped half way (Ctrl+C, a crash) leaves behind: the next run removes them.
SCRATCH = re.compile(r"^\.web_dist-[a-z0-9_]{8}$")
SCRATCH_PREFIX = ".web_dist-"
SCRIPT_TAG = '<script id="qolt-script" src="qolt_web.js"'
HEAD_MARK = '<link rel="icon" href="data:,">'


def fail(message):
    print(f"web_dist: {message}", file=sys.stderr)
    sys.exit(2)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")


def hashed(name, data):
    stem, ext = name.rsplit(".", 1)
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:16]}.{ext}"


def write(path, data):
    # Written beside its place and renamed into it: a reader sees the old file or the new one.
    folder = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(prefix=SCRATCH_PREFIX, dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException as e:  # also Ctrl+C: the scratch file goes either way
        try:
            os.unlink(tmp)
        except OSError:
            pass
        if isinstance(e, OSError):
            fail(f"cannot write {path}: {e.strerror}")
        raise


def is_scratch(folder, name):
    """A scratch file an earlier run of this writer left in `folder` (a regular file, no link)."""
    path = os.path.join(folder, name)
    return bool(SCRATCH.match(name)) and os.path.isfile(path) and not os.path.islink(path)


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    page_dir, icon_dir, out = argv[1:]
    page = read(os.path.join(page_dir, "index.html")).decode("utf-8")
    files = {}  # hashed name -> content
    script = read(os.path.join(page_dir, "qolt_web.js"))
    wasm = read(os.path.join(page_dir, "qolt_web.wasm"))
    script_name, wasm_name = hashed("qolt_web.js", script), hashed("qolt_web.wasm", wasm)
    files[script_name], files[wasm_name] = script, wasm
    icons = []
    for size in ICON_SIZES:
        data = read(os.path.join(icon_dir, f"icon-{size}.png"))
        name = hashed(f"icon-{size}.png", data)
        files[name] = data
        icons.append({"src": name, "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"})
    manifest = json.dumps({
        "id": "./",
        "name": "QOLT",
        "short_name": "QOLT",
        "description": "A single-screen arcade platform game on an emulated early-1990s PC.",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "background_color": "#000000",
        "theme_color": "#000000",
        "icons": icons,
    }, indent=2).encode("utf-8") + b"\n"
    manifest_name = hashed("manifest.webmanifest", manifest)
    files[manifest_name] = manifest

    # The page names the manifest, the icon and the script by their new names, tells the script
    # where its wasm is, and registers the service worker.
    if page.count(HEAD_MARK) != 1 or page.count(SCRIPT_TAG) != 1:
        fail(f"{page_dir}/index.html has not the one icon link and the one script tag this writer expects")
    page = page.replace(HEAD_MARK, HEAD_MARK + "\n"
                        f'<link rel="manifest" href="{manifest_name}">\n'
                        f'<link rel="apple-touch-icon" href="{icons[0]["src"]}">\n'
                        '<meta name="theme-color" content="#000000">')
    page = page.replace(SCRIPT_TAG, "<script>\n"
                        "  Module.locateFile = function (name, prefix) {\n"
                        f"    return prefix + (name === 'qolt_web.wasm' ? '{wasm_name}' : name);\n"
                        "  };\n"
                        "  // Kept for playing offline after the first visit (where the browser allows it).\n"
                        "  if ('serviceWorker' in navigator) {\n"
                        "    navigator.serviceWorker.register('sw.js').catch(function (e) {\n"
                        "      console.warn('QOLT cannot be kept for offline play: ' + e);\n"
                        "    });\n"
                        "  }\n"
                        "</script>\n" +
                        SCRIPT_TAG.replace('"qolt_web.js"', f'"{script_name}"'))
    page_bytes = page.encode("utf-8")
    # What the service worker keeps, each with the hash it must have: the files' own names carry
    # theirs, the page's is written here.
    page_hash = hashlib.sha256(page_bytes).hexdigest()[:16]
    cached = {"./": page_hash, "index.html": page_hash}
    cached.update((name, name.rsplit(".", 2)[1]) for name in sorted(files))
    version = hashlib.sha256(page_bytes + "".join(cached).encode("utf-8")).hexdigest()[:16]
    worker = SERVICE_WORKER.replace("@CACHE@", f"qolt-{version}").replace("@FILES@", json.dumps(cached)).encode("utf-8")

    try:
        os.makedirs(out, exist_ok=True)
        before = os.listdir(out)
    except OSError as e:
        fail(f"cannot make the folder {out}: {e.strerror}")
    scratch = [n for n in before if is_scratch(out, n)]
    strangers = sorted(n for n in before
                       if n not in scratch and (not OURS.match(n) or not os.path.isfile(os.path.join(out, n))))
    if strangers:
        fail(f"{out} holds other things than the page's files ({', '.join(strangers[:5])}); name a new or empty folder")
    for name in scratch:
        try:
            os.unlink(os.path.join(out, name))
        except OSError as e:
            fail(f"cannot remove the scratch file {os.path.join(out, name)} an earlier run left: {e.strerror}")
    before = [n for n in before if n not in scratch]
    for name, data in sorted(files.items()):
        write(os.path.join(out, name), data)
    write(os.path.join(out, "sw.js"), worker)
    write(os.path.join(out, "index.html"), page_bytes)
    for name in before:
        if name not in files and name not in ("index.html", "sw.js"):
            os.unlink(os.path.join(out, name))
    return 0


SERVICE_WORKER = """// Keeps the page's files for playing offline, and keeps an installed copy playing the version it
// has until a new one is on the server whole: the page is answered from what this worker keeps,
// and a new worker takes over only once it has kept every one of its own files, each checked
// against the hash it must have. A server updated half way (a new page naming a script not yet
// there, a file cut short) leaves the installed version playing; a new version shows on the
// next load after its worker took over.
const CACHE = '@CACHE@';
const FILES = @FILES@;  // name -> the first 16 hex digits of its SHA-256

async function fetchWhole(name) {
  const response = await fetch(name, { cache: 'reload' });
  if (!response.ok) throw new Error(`${name}: status ${response.status}`);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  const hash = Array.from(digest.slice(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
  if (hash !== FILES[name]) throw new Error(`${name} is not the file this version names (cut short or changed)`);
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // All the files or none: a failed install leaves no cache behind and the installed worker in place.
    const names = Object.keys(FILES);
    const responses = await Promise.all(names.map(fetchWhole));
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('qolt-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The kept page, whatever its options in the address (?speed=2, ?mute); the network only
    // when nothing is kept.
    event.respondWith(caches.open(CACHE).then((cache) => cache.match('index.html'))
      .then((page) => page || fetch(request)));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
"""

if __name__ == "__main__":
    sys.exit(main(sys.argv))
