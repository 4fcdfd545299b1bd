// Figures of the browser build: the page's download size, how soon it shows its first frame,
// the frame rate on the menu and the CPU that Chromium's processes use on the menu and in play;
// then the same CPU beside a bare page that shows the same picture the cheapest way.
//   node tests/web/measure.mjs        (after building build/web)
// Headless Chromium here draws without a graphics card, so its figures are an upper bound of
// what a desktop browser uses.
//
// The comparison, all in one Chromium run, one page open at a time:
//  1. the real page: the menu for 10 s, then space, the phase banner, 10 s standing and 10 s
//     walking and jumping (the figures printed first);
//  2. the real page again on the same timetable, with every QoltWeb.present* call wrapped
//     from the test (the page itself is not changed): at each one the emulated screen is read
//     and the rows of its 320x200 picture that changed since the last picture are noted, with
//     the time;
//  3. the bare page: a 320x200 canvas stretched by CSS (image-rendering: pixelated) to the real
//     canvas's size and place, which replays the notes of the menu stretch and of the walking
//     stretch: at each noted moment (a timer for each, nothing else runs) it changes those rows
//     and puts only them on the canvas (putImageData with the rows as its dirty rectangle);
//     in play it is given the same keys as the real page.
// The CPU of all of Chromium's processes over each bare stretch is set against that over the
// same stretch of a real page. The first round is the real page of 1, then the bare page; the
// second is the bare page, then the real page anew on the same timetable; and so on
// (QOLT_MEASURE_ROUNDS, default 2). Each round's ratio is printed and that of all rounds.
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

// In the real page: wraps every QoltWeb.present* so that each picture handed over notes its
// time and the rows of the emulated screen's picture that changed since the one before.
function installCapture() {
  const notes = [];
  let last = null;
  const rowsChanged = () => {
    const s = Module.qoltScreen && Module.qoltScreen();
    if (!s) return null;
    const w = s.width, h = s.height, pal = s.palette, px = s.pixels;
    const colours = new Uint32Array(w * h);
    for (let i = 0; i < colours.length; ++i) {
      const c = px[i] * 3;
      colours[i] = (pal[c] << 16) | (pal[c + 1] << 8) | pal[c + 2];
    }
    const ranges = [];
    for (let y = 0; y < h; ++y) {
      let same = last && last.w === w && last.h === h;
      for (let x = 0; same && x < w; ++x) same = last.colours[y * w + x] === colours[y * w + x];
      if (same) continue;
      const r = ranges[ranges.length - 1];
      if (r && r[1] === y) r[1] = y + 1; else ranges.push([y, y + 1]);
    }
    last = { w, h, colours };
    return { h, ranges };
  };
  const wrapped = [];
  for (const name of Object.keys(QoltWeb)) {
    if (!/^present/.test(name) || typeof QoltWeb[name] !== 'function') continue;
    const real = QoltWeb[name];
    QoltWeb[name] = function (...args) {
      const result = real.apply(this, args);
      const rows = rowsChanged();
      if (rows) notes.push([performance.now(), rows.h, rows.ranges]);
      return result;
    };
    wrapped.push(name);
  }
  window.qoltCaptured = notes;
  return wrapped;
}

// The bare page: the picture at its own size, stretched to the real canvas's place by CSS.
function barePage(box) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>bare</title><style>
html, body { margin: 0; height: 100%; background: #000; }
canvas { position: absolute; left: ${box.left}px; top: ${box.top}px; width: ${box.width}px; height: ${box.height}px;
         image-rendering: pixelated; background: #000; }
</style></head><body><canvas width="320" height="200"></canvas><script>
'use strict';
const canvas = document.querySelector('canvas');
const ctx = canvas.getContext('2d', { alpha: false });
const picture = ctx.createImageData(320, 200);
const pixels = new Uint32Array(picture.data.buffer);
// Replays notes [ms from the start, rows of the noted picture, [[from, to], ...]] for \`ms\`
// milliseconds; resolves to {pictures, rows} put on the canvas.
window.replay = (notes, ms) => new Promise((resolve) => {
  const t0 = performance.now();
  let next = 0, pictures = 0, rows = 0, count = 0;
  function step() {
    const now = performance.now() - t0;
    while (next < notes.length && notes[next][0] <= now) {
      const [, h, ranges] = notes[next++];
      if (ranges.length === 0) continue;
      const colour = 0xff000000 | ((++count * 0x9e3779b1) & 0xffffff);
      for (const [a, b] of ranges) {
        const from = Math.floor(a * 200 / h), to = Math.min(200, Math.ceil(b * 200 / h));
        pixels.fill(colour, from * 320, to * 320);
        ctx.putImageData(picture, 0, 0, 0, from, 320, to - from);
        rows += to - from;
      }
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

// The notes between two moments of the capturing page, with times from the first.
function notesBetween(all, from, to) {
  return all.filter((n) => n[0] >= from && n[0] < to).map(([t, h, ranges]) => [t - from, h, ranges]);
}
function rowsOf(notes) {
  return notes.reduce((sum, [, h, ranges]) => sum + ranges.reduce((s, [a, b]) => s + (b - a) * 200 / h, 0), 0);
}

const stretch = 10;  // seconds of each measured stretch
// Rounds of the comparison: the first measures the real page then the bare one, the second the
// bare one then the real page, and so on, so that a machine growing busier or quieter over the
// run weighs on both alike.
const rounds = Math.max(1, Number(process.env.QOLT_MEASURE_ROUNDS || 2));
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
  // 10 s standing, 10 s walking and jumping. Measures the menu and the walking (and, with
  // `standing`, the standing); `hooks` are told when each stretch starts and ends.
  async function playReal(page, { standing = false, onMenu, onStanding } = {}) {
    const a = await stats(page);
    const menu = await cpuOver(profile, stretch, (sec) => page.waitForTimeout(sec * 1000));
    const b = await stats(page);
    if (onMenu) onMenu(a, b, menu);
    await page.keyboard.press('Space');
    await page.waitForTimeout(5000);  // the phase banner and its tune
    if (standing) {
      const stand = await cpuOver(profile, stretch, (sec) => page.waitForTimeout(sec * 1000));
      if (onStanding) onStanding(stand);
    } else {
      await page.waitForTimeout(stretch * 1000);
    }
    const c0 = await stats(page);
    const play = await cpuOver(profile, stretch, (sec) => walkAndJump(page, sec));
    const c = await stats(page);
    return {
      menu, play, last: c,
      pictures: { menu: (b.pictures - a.pictures) / menu.wall, play: (c.pictures - c0.pictures) / play.wall },
    };
  }

  // --- 1. The real page, the figures of old ---
  const page = context.pages()[0] || await context.newPage();
  const s = await openGame(page);
  const nav = await page.evaluate(() => ({ load: performance.getEntriesByType('navigation')[0].loadEventEnd }));
  console.log(`first frame on the canvas ${s.firstFrameAt.toFixed(0)} ms after the page was opened ` +
              `(first non-black picture ${s.firstPictureAt.toFixed(0)} ms; page load event ${nav.load.toFixed(0)} ms)`);
  const atMenu = await page.evaluate(() => performance.now());
  console.log(`menu up ${(atMenu / 1000).toFixed(2)} s after the page was opened`);
  const box = await page.evaluate(() => {
    const r = document.getElementById('qolt-screen').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const firstReal = await playReal(page, {
    standing: true,
    onMenu: (a, b, menu) => console.log(
      `menu: ${((b.frames - a.frames) / menu.wall).toFixed(1)} frames a second on the canvas, ` +
      `${((b.pictures - a.pictures) / menu.wall).toFixed(1)} pictures handed over; CPU ${menu.text}`),
    onStanding: (stand) => console.log(`play, standing: CPU ${stand.text}`),
  });
  const p = await page.evaluate(() => Module.qoltState && Module.qoltState());
  console.log(`play, walking and jumping: CPU ${firstReal.play.text}; ${p.n} world updates so far, ` +
              `audio ${firstReal.last.audio}, ${firstReal.last.soundsScheduled} sound entries scheduled`);
  await closed(page);

  // --- 2. The real page again, noting what it hands over ---
  const capturing = await context.newPage();
  await openGame(capturing);
  const wrapped = await capturing.evaluate(installCapture);
  if (wrapped.length === 0) throw new Error('QoltWeb has no present* function to follow');
  const now = () => capturing.evaluate(() => performance.now());
  const menuFrom = await now();
  await capturing.waitForTimeout(stretch * 1000);
  const menuTo = await now();
  await capturing.keyboard.press('Space');
  await capturing.waitForTimeout(5000 + stretch * 1000);
  const walkFrom = await now();
  await walkAndJump(capturing, stretch);
  const walkTo = await now();
  const captured = await capturing.evaluate(() => window.qoltCaptured);
  await closed(capturing);
  const notes = { menu: notesBetween(captured, menuFrom, menuTo), play: notesBetween(captured, walkFrom, walkTo) };
  const spans = { menu: (menuTo - menuFrom) / 1000, play: (walkTo - walkFrom) / 1000 };

  // --- 3. The bare page replaying those notes, in rounds with the real page ---
  async function playBare() {
    const bare = await context.newPage();
    await bare.route(url + 'bare.html', (route) => route.fulfill({ contentType: 'text/html', body: barePage(box) }));
    await bare.goto(url + 'bare.html');
    await bare.waitForTimeout(1000);  // settled after loading
    const result = {};
    for (const name of ['menu', 'play']) {
      let put = null;
      // In play the bare page is given the same keys too: taking input is part of any page's cost.
      const cpu = await cpuOver(profile, stretch, async (sec) => {
        const replay = bare.evaluate(([l, ms]) => window.replay(l, ms), [notes[name], sec * 1000]);
        if (name === 'play') await walkAndJump(bare, sec);
        put = await replay;
      });
      result[name] = { cpu, put };
    }
    await closed(bare);
    return result;
  }
  async function playRealAgain() {
    const again = await context.newPage();
    await openGame(again);
    const r = await playReal(again);
    await closed(again);
    return r;
  }
  const pairs = [];
  for (let round = 1; round <= rounds; ++round) {
    if (round === 1) {
      pairs.push({ real: firstReal, bare: await playBare(), order: 'real page first' });
    } else if (round % 2 === 0) {
      const bare = await playBare();
      pairs.push({ bare, real: await playRealAgain(), order: 'bare page first' });
    } else {
      const real = await playRealAgain();
      pairs.push({ real, bare: await playBare(), order: 'real page first' });
    }
  }

  console.log(`the page beside a bare page (a 320x200 canvas stretched by CSS to ${box.width}x${box.height}, ` +
              `given only the rows that changed), ${stretch} s stretches in this Chromium run, ${rounds} ` +
              `round${rounds > 1 ? 's' : ''} (the real page followed through QoltWeb.${wrapped.join(', QoltWeb.')}):`);
  for (const [name, label] of [['menu', 'menu'], ['play', 'play, walking and jumping']]) {
    const list = notes[name];
    const changed = list.filter((n) => n[2].length > 0).length;
    console.log(`  ${label}:`);
    let realSum = 0, bareSum = 0;
    pairs.forEach((pair, i) => {
      const real = pair.real[name], bare = pair.bare[name].cpu;
      realSum += real.share;
      bareSum += bare.share;
      console.log(`    round ${i + 1} (${pair.order}): real page ${real.text}`);
      console.log(`      bare page ${bare.text}; ratio ${(real.share / bare.share).toFixed(2)}`);
    });
    const put = pairs.map((pair) => pair.bare[name]);
    const bareWall = put.reduce((t, r) => t + r.cpu.wall, 0);
    const realPictures = pairs.reduce((t, pair) => t + pair.real.pictures[name], 0) / pairs.length;
    console.log(`    real page: ${realPictures.toFixed(1)} pictures handed over a second; as noted: ` +
                `${(list.length / spans[name]).toFixed(1)} a second, ${(changed / spans[name]).toFixed(1)} with rows ` +
                `that changed, ${(rowsOf(list) / spans[name]).toFixed(0)} picture rows a second`);
    console.log(`    bare page: ${(put.reduce((t, r) => t + r.put.pictures, 0) / bareWall).toFixed(1)} pictures a second, ` +
                `${(put.reduce((t, r) => t + r.put.rows, 0) / bareWall).toFixed(0)} picture rows a second`);
    const ratio = bareSum > 0 ? realSum / bareSum : Infinity;
    const goal = name === 'play' ? (ratio <= 1.1 ? ', within the goal of 1.1x' : ', over the goal of 1.1x') : '';
    console.log(`    ratio real page / bare page, all rounds: ${ratio.toFixed(2)}${goal}`);
  }
} finally {
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
