// Figures of the browser build: the page's download size, how soon it shows its first frame,
// the frame rate on the menu and the CPU that Chromium's processes use on the menu and in play.
//   node tests/web/measure.mjs        (after building build/web)
// Headless Chromium here draws without a graphics card, so its figures are an upper bound of
// what a desktop browser uses.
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
function cpuTicks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);  // utime + stime
  } catch {
    return 0;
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
async function cpuOver(profile, seconds, during) {
  const procs = processes(profile);
  const before = procs.map((p) => cpuTicks(p.pid));
  const t0 = Date.now();
  await during(seconds);
  const wall = (Date.now() - t0) / 1000;
  const byKind = {};
  procs.forEach((p, i) => {
    byKind[p.kind] = (byKind[p.kind] || 0) + (cpuTicks(p.pid) - before[i]) / ticksPerSecond / wall * 100;
  });
  const total = Object.values(byKind).reduce((a, b) => a + b, 0);
  return `${total.toFixed(1)}% of a core (` +
    Object.entries(byKind).filter(([, v]) => v >= 0.05).map(([k, v]) => `${k} ${v.toFixed(1)}%`).join(', ') + ')';
}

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
  const page = context.pages()[0] || await context.newPage();
  const stats = () => page.evaluate(() => Module.qoltStats && Module.qoltStats());
  const state = () => page.evaluate(() => Module.qoltState && Module.qoltState());
  // QOLT_MEASURE_QUERY: page options to measure with, e.g. "?noaspect".
  await page.goto(url + (process.env.QOLT_MEASURE_QUERY || ''));
  let s;
  while (!(s = await stats()) || s.firstPictureAt === null) await page.waitForTimeout(20);
  const nav = await page.evaluate(() => performance.timing.navigationStart && {
    load: performance.getEntriesByType('navigation')[0].loadEventEnd,
  });
  console.log(`first frame on the canvas ${s.firstFrameAt.toFixed(0)} ms after the page was opened ` +
              `(first non-black picture ${s.firstPictureAt.toFixed(0)} ms; page load event ${nav.load.toFixed(0)} ms)`);
  let st;
  while (!(st = await state()) || st.n < 1) await page.waitForTimeout(50);
  const atMenu = await page.evaluate(() => performance.now());
  console.log(`menu up ${(atMenu / 1000).toFixed(2)} s after the page was opened`);

  const a = await stats();
  const menuCpu = await cpuOver(profile, 10, (sec) => page.waitForTimeout(sec * 1000));
  const b = await stats();
  console.log(`menu: ${((b.frames - a.frames) / 10).toFixed(1)} frames a second on the canvas, ` +
              `${((b.pictures - a.pictures) / 10).toFixed(1)} pictures handed over; CPU ${menuCpu}`);

  await page.keyboard.press('Space');
  await page.waitForTimeout(5000);  // the phase banner and its tune
  const standCpu = await cpuOver(profile, 10, (sec) => page.waitForTimeout(sec * 1000));
  console.log(`play, standing: CPU ${standCpu}`);
  const walkCpu = await cpuOver(profile, 10, async (sec) => {
    // Walk right and left, and jump now and then.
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
  });
  const c = await stats();
  const p = await state();
  console.log(`play, walking and jumping: CPU ${walkCpu}; ${p.n} world updates so far, audio ${c.audio}, ` +
              `${c.soundsScheduled} sound entries scheduled`);
} finally {
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
