// What the browser tests share: a small file server for the built page, headless Chromium with
// the flags this machine needs, the headless runner for reference pictures, and a PNG reader.
import { spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);
export const repo = path.resolve(here, '../..');
export const webDir = path.resolve(process.env.QOLT_WEB_DIR || path.join(repo, 'build/web/page'));
export const nativeBinary = path.resolve(process.env.QOLT_NATIVE || path.join(repo, 'build/default/qolt'));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves the built page on 127.0.0.1 (a free port). Resolves to {server, url}.
export function serve(dir = webDir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

// The Chromium that Debian installed, on PATH; never a browser of Playwright's own.
export function chromiumPath() {
  const found = spawnSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' });
  const p = found.stdout.trim();
  if (!p) throw new Error('chromium is not installed (apt-get install chromium)');
  return p;
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
}

// Runs the headless runner on `script` in a fresh folder; returns that folder.
export function runHeadless(script) {
  if (!fs.existsSync(nativeBinary)) throw new Error(`no native build at ${nativeBinary} (set QOLT_NATIVE)`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qolt-web-ref-'));
  try {
    fs.writeFileSync(path.join(dir, 'script.txt'), script);
    execFileSync(nativeBinary, ['--headless', '--script', 'script.txt'], { cwd: dir, stdio: 'pipe' });
  } catch (e) {
    fs.rmSync(dir, { recursive: true, force: true });
    throw e;
  }
  return dir;
}

// Reads an 8-bit PNG: indexed as the headless runner writes them ({width, height, channels: 1,
// pixels, palette}), or RGB / RGBA as Chromium's screenshots ({width, height, channels, pixels}).
export function readPng(file) {
  const data = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  if (data.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8;
  let width = 0, height = 0, depth = 0, colourType = 0, interlace = 0;
  let palette = null;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const type = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colourType = body[9];
      interlace = body[12];
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  if (depth !== 8 || !channels || interlace) throw new Error(`unsupported PNG (depth ${depth}, colour type ${colourType})`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = new Uint8Array(stride * height);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = v & 255;
    }
    prev = out;
  }
  return { width, height, channels, pixels, palette };
}

// Anything that stops a run before or between its tests ends it with the closing line all the
// same.
export function setUpFailed(what, e) {
  console.log(`FAIL  ${what}\n      ${String(e && e.message || e).split('\n').join('\n      ')}`);
  console.log('0 passed, 1 failed');
  process.exit(1);
}
// The test scripts' tally: each test run by name and told as ok or FAIL, with the counts for the
// last line and the exit status.
export const results = { passed: 0, failed: 0 };
export async function test(name, fn) {
  try {
    await fn();
    ++results.passed;
    console.log(`ok    ${name}`);
  } catch (e) {
    ++results.failed;
    console.log(`FAIL  ${name}\n      ${String(e && e.message || e).split('\n').join('\n      ')}`);
  }
}
export function check(cond, message) { if (!cond) throw new Error(message); }
