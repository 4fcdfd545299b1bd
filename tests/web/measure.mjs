// Figures of the browser build: the page's download size, how soon it shows its first frame,
// the frame rate on the menu and the CPU that Chromium's processes use on the menu and in play;
// then the same CPU beside a bare page that shows the same picture the cheapest way.
//   node tests/web/measure.mjs        (after building build/web)
// Headless Chromium here draws without a graphics card, so its figures are an upper bound of
// what a desktop browser uses.
//
// The comparison, all in one Chromium run, one page open at a time, in rounds (QOLT_MEASURE_ROUNDS,
// default 3):
//  1. the real page: the menu for 10 s, then space, the phase banner, 10 s standing and 10 s
//     walking and jumping (the first round's gives the figures printed first). Over the menu
//     and the walking stretch every QoltWeb.present* call is wrapped from the test (the page
//     itself is not changed) and notes its time and the rows of the emulated screen's 320x200
//     picture that changed since the picture before (a page that calls no QoltWeb.present*
//     is followed at each animation frame). What the noting costs the page is printed, and left
//     out of the page's figure.
//  2. the bare page: a canvas of the real canvas's size in canvas pixels, stretched by CSS
//     (image-rendering: pixelated) to its size and place, which replays what that very real
//     page showed: at each noted moment (a timer for each, nothing else runs) it changes those
//     rows of a 320x200 picture, scales them as crisply as the page does (the same pixels:
//     rows on a seam blended) and puts only the canvas rows they make on the canvas
//     (putImageData with those rows as its dirty rectangle); in play it is given the same keys
//     as the real page. Like any page that plays sound and reads gamepads it listens for
//     gamepads and makes an AudioContext at the first key, suspended in the silence as the real
//     page's is.
// The CPU of all of Chromium's processes over each bare stretch is set against that over the
// same stretch of the real page; each round's ratio is printed, that of all rounds, and the
// rounds' mean with its spread.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { chromiumPath, serve, webDir } from './harness.mjs';

const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;
for (const name of ['qolt_web.wasm', 'qolt_web.js', 'index.html']) {
  const data = fs.readFileSync(path.join(webDir, name));
  console.log(`${name.padEnd(14)} ${kb(data.length).padStart(10)}, gzipped ${kb(zlib.gzipSync(data, { level: 9 }).length)}`);
}

const ticksPerSecond = 100;  // USER_HZ on Linux
// CPU time of a process in clock ticks (utime + stime, all threads) and when it started, or
// null when it is gone.
function cpuTicks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { ticks: Number(fields[11]) + Number(fields[12]), started: fields[19] };
  } catch {
    return null;
  }
}
// Chromium's processes of this run: the browser (found by its profile folder) and everything
// it started, by kind.
function processes(profile) {
  const all = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      // Chromium's child processes rewrite their command line into one string with spaces.
      all.set(pid, { ppid, cmd: fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/) });
    } catch {}
  }
  const roots = [...all].filter(([, p]) => p.cmd.some((a) => a.includes(profile)) &&
                                           !p.cmd.some((a) => a.startsWith('--type='))).map(([pid]) => pid);
  const ours = new Set(roots);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of all) if (!ours.has(pid) && ours.has(p.ppid)) { ours.add(pid); grew = true; }
  }
  return [...ours].map((pid) => {
    const cmd = all.get(pid).cmd;
    const type = (cmd.find((a) => a.startsWith('--type=')) || '--type=browser').slice(7);
    const sub = (cmd.find((a) => a.startsWith('--utility-sub-type=')) || '').slice(19).split('.')[0];
    return { pid, kind: sub ? `${type} (${sub})` : type };
  });
}
// The CPU that Chromium's processes use while `during(seconds)` runs, as a share of one core:
// {text, share, wall}. A process started meanwhile counts with all of its time; one that ended
// meanwhile (a closed page's) counts for nothing and is named in the text.
async function cpuOver(profile, seconds, during) {
  const before = new Map(processes(profile).map((p) => [p.pid, { kind: p.kind, at: cpuTicks(p.pid) }]));
  const t0 = Date.now();
  await during(seconds);
  const wall = (Date.now() - t0) / 1000;
  const after = processes(profile);
  const byKind = {};
  const ended = [];
  for (const p of after) {
    const end = cpuTicks(p.pid);
    if (!end) continue;
    const start = before.get(p.pid);
    const from = start && start.at && start.at.started === end.started ? start.at.ticks : 0;
    byKind[p.kind] = (byKind[p.kind] || 0) + (end.ticks - from) / ticksPerSecond / wall * 100;
  }
  const still = new Set(after.map((p) => p.pid));
  for (const [pid, p] of before) if (!still.has(pid)) ended.push(p.kind);
  const total = Object.values(byKind).reduce((a, b) => a + b, 0);
  const text = `${total.toFixed(1)}% of a core (` +
    Object.entries(byKind).filter(([, v]) => v >= 0.05).map(([k, v]) => `${k} ${v.toFixed(1)}%`).join(', ') + ')' +
    (ended.length ? ` [ended meanwhile, not counted: ${ended.join(', ')}]` : '');
  return { text, share: total, wall };
}

// Walks right and left, and jumps now and then, for `sec` seconds.
async function walkAndJump(page, sec) {
  const end = Date.now() + sec * 1000;
  let right = true;
  while (Date.now() < end) {
    const key = right ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.down(key);
    await page.waitForTimeout(900);
    await page.keyboard.down('x');
    await page.waitForTimeout(100);
    await page.keyboard.up('x');
    await page.keyboard.up(key);
    right = !right;
  }
}

// In the real page: wraps every QoltWeb.present* so that, while recording, each picture handed
// over notes its time and the rows of the emulated screen's 320x200 picture that changed since
// the picture before: the screen's palette indices are compared four at a time with a copy of
// the last ones (kept up to date in place, nothing allocated), and where the palette changed,
// the rows holding a changed colour count too. A page that calls no QoltWeb.present* is
// followed at each animation frame instead. The recording's own time is counted.
function installRecorder() {
  const rec = { on: false, notes: [], cost: 0, calls: 0, how: '', presents: 0 };
  let last = null, last32 = null, lastPalette = null, lastW = 0, lastH = 0;
  const changedColour = new Uint8Array(256);
  const note = (t) => {
    const ptr = Module._qolt_screen_snapshot();
    if (!ptr) return;
    const info = JSON.parse(UTF8ToString(Module._qolt_screen_info()));
    const w = info.width, h = info.height, n = w * h;
    const heap = HEAPU8;
    const pal = Module._qolt_screen_palette();
    const rows = new Uint8Array(h);
    if (!last || w !== lastW || h !== lastH) {
      last = new Uint8Array(n);
      last32 = n % 4 === 0 ? new Uint32Array(last.buffer) : null;
      lastPalette = new Uint8Array(768);
      lastW = w;
      lastH = h;
      rows.fill(1);
      last.set(heap.subarray(ptr, ptr + n));
      lastPalette.set(heap.subarray(pal, pal + 768));
    } else {
      if (last32 && ptr % 4 === 0 && w % 4 === 0) {
        const now32 = new Uint32Array(heap.buffer, ptr, n / 4);
        const perRow = w / 4;
        for (let i = 0; i < now32.length; ++i) {
          const v = now32[i];
          if (v !== last32[i]) {
            last32[i] = v;
            rows[(i / perRow) | 0] = 1;
          }
        }
      } else {
        for (let i = 0; i < n; ++i) {
          const v = heap[ptr + i];
          if (v !== last[i]) {
            last[i] = v;
            rows[(i / w) | 0] = 1;
          }
        }
      }
      let paletteChanged = false;
      changedColour.fill(0);
      for (let c = 0; c < 768; ++c) {
        const v = heap[pal + c];
        if (v !== lastPalette[c]) {
          lastPalette[c] = v;
          changedColour[(c / 3) | 0] = 1;
          paletteChanged = true;
        }
      }
      if (paletteChanged) {
        for (let y = 0; y < h; ++y) {
          if (rows[y]) continue;
          for (let x = y * w, end = x + w; x < end; ++x) {
            if (changedColour[last[x]]) {
              rows[y] = 1;
              break;
            }
          }
        }
      }
    }
    const ranges = [];
    for (let y = 0; y < h; ++y) {
      if (!rows[y]) continue;
      const r = ranges[ranges.length - 1];
      if (r && r[1] === y) r[1] = y + 1; else ranges.push([y, y + 1]);
    }
    return { h, ranges };
  };
  const shoot = () => {
    const t0 = performance.now();
    const rows = note();
    if (rows && rec.on) rec.notes.push([t0 - rec.from, rows.h, rows.ranges]);
    rec.cost += performance.now() - t0;
    rec.calls++;
  };
  const wrapped = [];
  for (const name of Object.keys(QoltWeb)) {
    if (!/^present/.test(name) || typeof QoltWeb[name] !== 'function') continue;
    const real = QoltWeb[name];
    QoltWeb[name] = function (...args) {
      const result = real.apply(this, args);
      rec.presents++;
      if (rec.on && !rec.byFrame) shoot();
      return result;
    };
    wrapped.push(name);
  }
  // Without a present* that is called, each animation frame (only while recording, and only
  // then asked for: a page that asks for every frame keeps the browser making frames for it,
  // which would count against the page).
  const frame = () => {
    if (!rec.on || !rec.byFrame) return;
    shoot();
    requestAnimationFrame(frame);
  };
  rec.start = () => {
    rec.byFrame = rec.presents === 0;
    if (rec.byFrame) requestAnimationFrame(frame);
    rec.how = rec.byFrame ? 'at each animation frame (no QoltWeb.present* was called)'
                          : `at each call of QoltWeb.${wrapped.join(', QoltWeb.')}`;
    rec.from = performance.now();
    note();  // the picture before the stretch, to compare the first one with
    rec.notes = [];
    rec.cost = 0;
    rec.calls = 0;
    rec.on = true;
  };
  rec.stop = () => {
    rec.on = false;
    rec.to = performance.now();
  };
  window.qoltRecorder = rec;
}

// In the real page, after a recording: the notes [ms from the start, rows of the picture,
// [[from, to], ...] the rows that changed since the picture before], the recording's span in
// seconds, its own cost in ms and how it followed the page.
function takeNotes() {
  const rec = window.qoltRecorder;
  const notes = rec.notes;
  rec.notes = [];
  return { notes, span: (rec.to - rec.from) / 1000, cost: rec.cost, calls: rec.calls, how: rec.how };
}

// The bare page: a canvas of the real canvas's own size (its width and height in canvas pixels,
// stretched by CSS with hard pixel edges to the same place), showing a 320x200 picture as the
// real page does, crisply: each changed picture row scaled across once, the canvas rows copied
// from it, and on the seams between two picture rows the two mixed by the same sums, so that it
// shows the same pixels the cheapest way it can (the browser has no crisp 4:3 stretch of its own:
// a CSS stretch of 200 rows shows some rows thicker than others).
function barePage(box) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>bare</title><style>
html, body { margin: 0; height: 100%; background: #000; }
canvas { position: absolute; left: ${box.left}px; top: ${box.top}px; width: ${box.width}px; height: ${box.height}px;
         image-rendering: pixelated; background: #000; }
</style></head><body><canvas width="${box.canvasWidth}" height="${box.canvasHeight}"></canvas><script>
'use strict';
const canvas = document.querySelector('canvas');
const ctx = canvas.getContext('2d', { alpha: false });
const W = canvas.width, H = canvas.height, PW = 320, PH = 200;
const out = ctx.createImageData(W, H);
const outBytes = out.data, out32 = new Uint32Array(outBytes.buffer);
const picture = new Uint32Array(PW * PH);
const across = new Uint32Array(W * PH);  // each picture row scaled across the canvas
const acrossBytes = new Uint8Array(across.buffer);
// For each of n canvas rows or columns from m picture ones: the picture one, the next and the
// next one's share in 256ths where it straddles their seam.
function sources(m, n) {
  const first = new Int32Array(n), second = new Int32Array(n), share = new Int32Array(n);
  for (let i = 0; i < n; ++i) {
    const from = i * m, to = (i + 1) * m, p0 = Math.floor(from / n), p1 = Math.floor((to - 1) / n);
    first[i] = second[i] = p0;
    if (n < m) {
      first[i] = second[i] = Math.min(Math.floor((2 * i + 1) * m / (2 * n)), m - 1);
    } else if (p1 > p0) {
      const s = Math.floor(((to - p1 * n) * 256 + Math.floor(m / 2)) / m);
      if (s >= 256) first[i] = second[i] = p1; else { second[i] = p1; share[i] = s; }
    }
  }
  return { first, second, share };
}
const ac = sources(PW, W), dn = sources(PH, H);
// What any page that plays sound and reads gamepads does, as the real page does it: it listens
// for gamepads and keys, makes an AudioContext at the first key and suspends it in the silence
// (the real page suspends its own after a second with nothing to sound).
let audio = null;
function startAudio() {
  if (audio) return;
  audio = new AudioContext({ latencyHint: 'interactive' });
  audio.resume().catch(() => {}).then(() => setTimeout(() => audio.suspend().catch(() => {}), 1000));
}
window.addEventListener('keydown', startAudio);
window.addEventListener('keyup', () => {});
window.addEventListener('pointerdown', startAudio);
window.addEventListener('gamepadconnected', () => {});
window.addEventListener('gamepaddisconnected', () => {});
function scaleAcross(y) {
  const o = y * W, p = y * PW;
  for (let x = 0; x < W; ++x) {
    const a = picture[p + ac.first[x]];
    if (ac.share[x] === 0) { across[o + x] = a; continue; }
    const b = picture[p + ac.second[x]], k = ac.share[x];
    let v = 0;
    for (let c = 0; c < 32; c += 8) v |= ((((a >>> c) & 255) * (256 - k) + ((b >>> c) & 255) * k) >> 8) << c;
    across[o + x] = v >>> 0;
  }
}
function canvasRow(y) {
  const f = dn.first[y], k = dn.share[y];
  if (k === 0) { out32.set(across.subarray(f * W, f * W + W), y * W); return; }
  const a = f * W * 4, b = dn.second[y] * W * 4, o = y * W * 4, keep = 256 - k;
  for (let i = 0; i < W * 4; ++i) outBytes[o + i] = (acrossBytes[a + i] * keep + acrossBytes[b + i] * k) >> 8;
}
// Replays notes [ms from the start, rows of the noted picture, [[from, to], ...]] for \`ms\`
// milliseconds; resolves to {pictures, rows} of the picture changed.
window.replay = (notes, ms) => new Promise((resolve) => {
  const t0 = performance.now();
  let next = 0, pictures = 0, rows = 0, count = 0;
  function step() {
    const now = performance.now() - t0;
    while (next < notes.length && notes[next][0] <= now) {
      const [, h, ranges] = notes[next++];
      if (ranges.length === 0) continue;
      const colour = 0xff000000 | ((++count * 0x9e3779b1) & 0xffffff);
      let top = H, bottom = 0;
      for (const [a, b] of ranges) {
        const from = Math.floor(a * PH / h), to = Math.min(PH, Math.ceil(b * PH / h));
        for (let y = from; y < to; ++y) {
          picture.fill(colour ^ y, y * PW, y * PW + PW);
          scaleAcross(y);
        }
        rows += to - from;
        for (let y = 0; y < H; ++y) if (dn.second[y] >= from && dn.first[y] < to) { top = Math.min(top, y); bottom = y + 1; }
      }
      for (let y = top; y < bottom; ++y) canvasRow(y);
      if (bottom > top) ctx.putImageData(out, 0, 0, 0, top, W, bottom - top);
      pictures++;
    }
    if (next < notes.length) {
      setTimeout(step, Math.max(0, notes[next][0] - (performance.now() - t0)));
    } else {
      setTimeout(() => resolve({ pictures, rows }), Math.max(0, ms - (performance.now() - t0)));
    }
  }
  step();
});
</script></body></html>`;
}

function rowsOf(notes) {
  return notes.reduce((sum, [, h, ranges]) => sum + ranges.reduce((s, [a, b]) => s + (b - a) * 200 / h, 0), 0);
}

const stretch = 10;  // seconds of each measured stretch
// Rounds of the comparison: a real page, then the bare page replaying what that very page
// showed (two runs of the game differ: where the enemies are when the figure walks into them).
const rounds = Math.max(1, Number(process.env.QOLT_MEASURE_ROUNDS || 3));
const { server, url } = await serve();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qolt-measure-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromiumPath(),
  headless: true,
  viewport: { width: 1280, height: 800 },
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
});
try {
  // QOLT_MEASURE_QUERY: page options to measure with, e.g. "?noaspect".
  const address = url + (process.env.QOLT_MEASURE_QUERY || '');
  const stats = (page) => page.evaluate(() => Module.qoltStats && Module.qoltStats());
  // Closes a page and gives its renderer a moment to end, before the next page is measured.
  async function closed(page) {
    const had = processes(profile).length;
    await page.close();
    for (let i = 0; i < 20 && processes(profile).length >= had; ++i) await new Promise((r) => setTimeout(r, 100));
  }
  // Opens the real page and waits for the menu; returns its stats then.
  async function openGame(page) {
    await page.goto(address);
    let s;
    while (!(s = await stats(page)) || s.firstPictureAt === null) await page.waitForTimeout(20);
    let st;
    while (!(st = await page.evaluate(() => Module.qoltState && Module.qoltState())) || st.n < 1) {
      await page.waitForTimeout(50);
    }
    return s;
  }
  // The real page's timetable from the menu on: 10 s of menu, space, 5 s of the phase banner,
  // 10 s standing, 10 s walking and jumping. The menu and the walking are measured and
  // recorded; `onMenu` and `onStanding` (measured when given) hear of them.
  async function playReal(page, { onMenu, onStanding } = {}) {
    await page.evaluate(installRecorder);
    const a = await stats(page);
    await page.evaluate(() => window.qoltRecorder.start());
    const menu = await cpuOver(profile, stretch, (sec) => page.waitForTimeout(sec * 1000));
    await page.evaluate(() => window.qoltRecorder.stop());
    const b = await stats(page);
    if (onMenu) onMenu(a, b, menu);
    const menuNotes = await page.evaluate(takeNotes);
    await page.keyboard.press('Space');
    await page.waitForTimeout(5000);  // the phase banner and its tune
    if (onStanding) {
      onStanding(await cpuOver(profile, stretch, (sec) => page.waitForTimeout(sec * 1000)));
    } else {
      await page.waitForTimeout(stretch * 1000);
    }
    const c0 = await stats(page);
    await page.evaluate(() => window.qoltRecorder.start());
    const play = await cpuOver(profile, stretch, (sec) => walkAndJump(page, sec));
    await page.evaluate(() => window.qoltRecorder.stop());
    const c = await stats(page);
    const playNotes = await page.evaluate(takeNotes);
    for (const n of [menuNotes, playNotes]) if (n.notes.length === 0) throw new Error('no pictures were recorded');
    return {
      menu: { cpu: menu, pictures: (b.pictures - a.pictures) / menu.wall, recorded: menuNotes },
      play: { cpu: play, pictures: (c.pictures - c0.pictures) / play.wall, recorded: playNotes },
      last: c,
    };
  }
  // The bare page, replaying the notes of a real page's menu and walking stretches.
  async function playBare(real, box) {
    const bare = await context.newPage();
    await bare.route(url + 'bare.html', (route) => route.fulfill({ contentType: 'text/html', body: barePage(box) }));
    await bare.goto(url + 'bare.html');
    await bare.waitForTimeout(1000);  // settled after loading
    const result = {};
    for (const name of ['menu', 'play']) {
      let put = null;
      // In play the bare page is given the same keys too: taking input is part of any page's cost.
      const cpu = await cpuOver(profile, stretch, async (sec) => {
        const replay = bare.evaluate(([l, ms]) => window.replay(l, ms), [real[name].recorded.notes, sec * 1000]);
        if (name === 'play') await walkAndJump(bare, sec);
        put = await replay;
      });
      result[name] = { cpu, put };
    }
    await closed(bare);
    return result;
  }

  // --- The real page, with the figures of old ---
  const page = context.pages()[0] || await context.newPage();
  const s = await openGame(page);
  const nav = await page.evaluate(() => ({ load: performance.getEntriesByType('navigation')[0].loadEventEnd }));
  console.log(`first frame on the canvas ${s.firstFrameAt.toFixed(0)} ms after the page was opened ` +
              `(first non-black picture ${s.firstPictureAt.toFixed(0)} ms; page load event ${nav.load.toFixed(0)} ms)`);
  const atMenu = await page.evaluate(() => performance.now());
  console.log(`menu up ${(atMenu / 1000).toFixed(2)} s after the page was opened`);
  const box = await page.evaluate(() => {
    const c = document.getElementById('qolt-screen'), r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, canvasWidth: c.width, canvasHeight: c.height };
  });
  const firstReal = await playReal(page, {
    onMenu: (a, b, menu) => console.log(
      `menu: ${((b.frames - a.frames) / menu.wall).toFixed(1)} frames a second on the canvas, ` +
      `${((b.pictures - a.pictures) / menu.wall).toFixed(1)} pictures handed over; CPU ${menu.text}`),
    onStanding: (stand) => console.log(`play, standing: CPU ${stand.text}`),
  });
  const p = await page.evaluate(() => Module.qoltState && Module.qoltState());
  console.log(`play, walking and jumping: CPU ${firstReal.play.cpu.text}; ${p.n} world updates so far, ` +
              `audio ${firstReal.last.audio}, ${firstReal.last.soundsScheduled} sound entries scheduled`);
  await closed(page);

  // --- Rounds: the bare page after each real page ---
  const pairs = [{ real: firstReal, bare: await playBare(firstReal, box) }];
  for (let round = 2; round <= rounds; ++round) {
    const again = await context.newPage();
    await openGame(again);
    const real = await playReal(again);
    await closed(again);
    pairs.push({ real, bare: await playBare(real, box) });
  }

  console.log(`the page beside a bare page (a ${box.canvasWidth}x${box.canvasHeight} canvas like the page's, ` +
              `stretched by CSS to ${box.width}x${box.height}, showing a 320x200 picture as crisply, given only ` +
              `the rows that changed, at the same moments), ${stretch} s stretches in this Chromium ` +
              `run, ${rounds} round${rounds > 1 ? 's' : ''} (pictures noted ` +
              `${firstReal.play.recorded.how}):`);
  for (const [name, label] of [['menu', 'menu'], ['play', 'play, walking and jumping']]) {
    console.log(`  ${label}:`);
    let realSum = 0, bareSum = 0;
    const ratios = [];
    pairs.forEach((pair, i) => {
      const real = pair.real[name], bare = pair.bare[name];
      const notes = real.recorded.notes, span = real.recorded.span;
      const changed = notes.filter((n) => n[2].length > 0).length;
      // The noting of pictures runs in the real page only: its own time is left out.
      const noting = real.recorded.cost / span / 10;
      const realShare = real.cpu.share - noting;
      realSum += realShare;
      bareSum += bare.cpu.share;
      ratios.push(realShare / bare.cpu.share);
      console.log(`    round ${i + 1}: real page ${real.cpu.text}, ${realShare.toFixed(2)}% without the noting`);
      console.log(`      ${real.pictures.toFixed(1)} pictures handed over a second, ${(changed / span).toFixed(1)} ` +
                  `with rows that changed, ${(rowsOf(notes) / span).toFixed(0)} picture rows a second ` +
                  `(noting them took ${(real.recorded.cost / span / 10).toFixed(2)}% of a core, ` +
                  `${(real.recorded.cost / Math.max(1, real.recorded.calls) * 1000).toFixed(0)} µs a picture)`);
      console.log(`      bare page ${bare.cpu.text}`);
      console.log(`      ${(bare.put.pictures / bare.cpu.wall).toFixed(1)} pictures a second, ` +
                  `${(bare.put.rows / bare.cpu.wall).toFixed(0)} picture rows a second; ` +
                  `ratio ${(realShare / bare.cpu.share).toFixed(2)}`);
    });
    const ratio = bareSum > 0 ? realSum / bareSum : Infinity;
    const mean = ratios.reduce((a, b) => a + b, 0) / ratios.length;
    const spread = Math.sqrt(ratios.reduce((a, b) => a + (b - mean) ** 2, 0) / Math.max(1, ratios.length - 1));
    const limit = name === 'play' ? 1.1 : 1.05;
    const goal = ratio <= limit ? `, within the goal of ${limit}x` : `, over the goal of ${limit}x`;
    console.log(`    ratio real page / bare page, all rounds: ${ratio.toFixed(2)}${goal}; ` +
                `per round ${mean.toFixed(2)} ± ${spread.toFixed(2)} (${ratios.map((r) => r.toFixed(2)).join(' ')})`);
  }
} finally {
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
