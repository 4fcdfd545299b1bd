// The page as a folder to host anywhere (`bash tools/web.sh dist DIR`), served by a plain static
// server with nothing of the build folder: it holds only the page's own files, named for their
// content; Chromium finds it installable as an app; it plays; and after that first visit it
// plays again with the server gone and the network cut, from what its service worker kept.
//   node tests/web/dist.mjs DIR
// Closes with "N passed, N failed" and exits non-zero when anything failed.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { check, chromiumPath, readPng, results, runHeadless, setUpFailed, test } from './harness.mjs';

process.on('uncaughtException', (e) => setUpFailed('the test run itself', e));
process.on('unhandledRejection', (e) => setUpFailed('the test run itself', e));

const dir = process.argv[2] && path.resolve(process.argv[2]);
if (!dir || !fs.existsSync(path.join(dir, 'index.html'))) setUpFailed('the folder', `no page in ${process.argv[2]}`);

// The menu and the phase banner as the headless runner draws them.
const refDir = runHeadless('8 screenshot menu.png\n8 key space\n8.5 screenshot banner.png\n9 end\n');
const ref = { menu: readPng(path.join(refDir, 'menu.png')), banner: readPng(path.join(refDir, 'banner.png')) };
fs.rmSync(refDir, { recursive: true, force: true });
// The menu cursor's column, blanked and redrawn on every pass of the menu.
const cursorColumn = [104, 72, 112, 168];

async function until(page, probe, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await probe().catch((e) => ({ ok: false, why: e.message }));
    if (last && !(typeof last === 'object' && last.ok === false)) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}` + (last && last.why ? `: ${last.why}` : ''));
    await page.waitForTimeout(50);
  }
}

// The emulated screen's palette indices against a reference, but for the cursor's column.
async function untilScreen(page, want, what) {
  return until(page, async () => {
    const got = await page.evaluate(() => {
      const s = window.Module && Module.qoltScreen && Module.qoltScreen();
      return s && { width: s.width, height: s.height, pixels: Array.from(s.pixels) };
    });
    if (!got) return { ok: false, why: 'no screen yet' };
    let n = 0;
    for (let y = 0; y < want.height; ++y) {
      for (let x = 0; x < want.width; ++x) {
        if (x >= cursorColumn[0] && x < cursorColumn[2] && y >= cursorColumn[1] && y < cursorColumn[3]) continue;
        if (got.pixels[y * want.width + x] !== want.pixels[y * want.width + x]) ++n;
      }
    }
    return n ? { ok: false, why: `${n} pixels differ` } : true;
  }, what);
}

// A plain static server: Python's, on a free port, serving the folder and nothing else.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                         { stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => reject(new Error(`the server said nothing of its port: ${text}`)), 10000);
    server.stdout.on('data', (d) => {
      text += d;
      const m = /port (\d+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve({ server, url: `http://127.0.0.1:${m[1]}/` });
      }
    });
    server.on('error', reject);
  });
}

let server, url, context;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qolt-web-profile-'));
const cleanUp = () => {
  if (server) server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
};
try {
  ({ server, url } = await startServer());
  // A profile of its own (not an incognito context): installability and service workers as a
  // person's browser has them.
  context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
} catch (e) {
  cleanUp();
  setUpFailed('starting the static server and Chromium', e);
}

let exitCode = 1;
try {
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  const served = [];
  page.on('response', (r) => served.push({ url: r.url(), status: r.status(), fromWorker: r.fromServiceWorker() }));

  await test('the folder holds only the page\'s own files, each named for its content', async () => {
    const names = fs.readdirSync(dir).sort();
    const kinds = names.map((n) => {
      if (n === 'index.html' || n === 'sw.js') return n;
      const m = /^(qolt_web|icon-192|icon-512|manifest)\.([0-9a-f]{16})\.(js|wasm|png|webmanifest)$/.exec(n);
      check(m, `${n} is not one of the page's files`);
      const hash = crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, n))).digest('hex').slice(0, 16);
      check(hash === m[2], `${n} is not named for its content (${hash})`);
      return `${m[1]}.${m[3]}`;
    }).sort();
    check(JSON.stringify(kinds) === JSON.stringify(['icon-192.png', 'icon-512.png', 'index.html', 'manifest.webmanifest',
                                                    'qolt_web.js', 'qolt_web.wasm', 'sw.js']),
          `the folder holds ${names.join(', ')}`);
    const page = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
    const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
    for (const n of names.filter((n) => n !== 'index.html' && n !== 'sw.js')) {
      check(worker.includes(`"${n}"`), `the service worker does not keep ${n}`);
    }
    check(!/\/work\/|build\/|CMake/.test(page + worker), 'the page or its worker names the build folder');
  });

  await test('the page loads from the static server and shows the menu the headless runner draws', async () => {
    await page.goto(url);
    await untilScreen(page, ref.menu, 'the menu');
  });

  await test('Chromium finds it installable as an app: its manifest, icons and service worker', async () => {
    await until(page, () => page.evaluate(async () => {
      const r = await navigator.serviceWorker.ready;
      return (r.active && navigator.serviceWorker.controller) ? true : { ok: false, why: 'no controlling worker yet' };
    }), 'the service worker to take the page');
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    check(!manifest.errors || manifest.errors.length === 0, `manifest errors: ${JSON.stringify(manifest.errors)}`);
    const parsed = JSON.parse(manifest.data);
    check(parsed.name === 'QOLT' && parsed.icons.length === 2, `manifest ${manifest.data}`);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, `installability: ${JSON.stringify(installabilityErrors)}`);
  });

  await test('it plays: Space starts game A and the banner shows as the headless runner draws it', async () => {
    await page.keyboard.press('Space');
    await untilScreen(page, ref.banner, 'the phase banner');
  });

  await test('with the server gone and the network cut it loads again and plays, from what it kept', async () => {
    server.kill();
    await new Promise((resolve) => server.once('exit', resolve));
    server = null;
    await context.setOffline(true);
    served.length = 0;
    await page.reload();
    await untilScreen(page, ref.menu, 'the menu, offline');
    await page.keyboard.press('Space');
    await untilScreen(page, ref.banner, 'the phase banner, offline');
    const notKept = served.filter((r) => !r.fromWorker || r.status !== 200);
    check(served.length >= 3 && notKept.length === 0,
          `offline responses: ${JSON.stringify(served.map((r) => [path.basename(new URL(r.url).pathname) || '/', r.status, r.fromWorker]))}`);
    // The page with an option in its address is the same kept page.
    await page.goto(url + '?mute');
    await untilScreen(page, ref.menu, 'the menu of ?mute, offline');
  });

  if (errors.length) {
    await test('the page reported no errors', async () => { throw new Error(errors.join('\n')); });
  }
  exitCode = results.failed ? 1 : 0;
} finally {
  await context.close().catch(() => {});
  cleanUp();
}
console.log(`${results.passed} passed, ${results.failed} failed`);
process.exit(exitCode);
