// The page as a folder to host anywhere (`bash tools/web.sh dist DIR`), served by a plain static
// server with nothing of the build folder: it holds only the page's own files, named for their
// content; Chromium finds it installable as an app; it plays; and after that first visit it
// plays again with the server gone and the network cut, from what its service worker kept. Copies
// of it with a file missing or cut say so, naming the file; an installed copy whose server has a
// new version only in part plays on the version it has, and shows the new one once it is whole.
//   node tests/web/dist.mjs DIR
// Closes with "N passed, N failed" and exits non-zero when anything failed.
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { check, chromiumPath, readPng, repo, results, runHeadless, setUpFailed, test } from './harness.mjs';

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
function startServer(folder = dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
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

let server, url, context, copies;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qolt-web-profile-'));
// Copies of the folder to break, served by a server of their own, each in a folder of its own.
const copiesDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qolt-web-copies-'));
const cleanUp = () => {
  if (server) server.kill();
  if (copies) copies.server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(copiesDir, { recursive: true, force: true });
};
const fileOf = (folder, kind) => fs.readdirSync(folder).find((n) => new RegExp(`^qolt_web\\.[0-9a-f]{16}\\.${kind}$`).test(n));
function copyOfFolder(name) {
  const folder = path.join(copiesDir, name);
  fs.cpSync(dir, folder, { recursive: true });
  return folder;
}
const statusOf = (page) => page.evaluate(() => {
  const el = document.getElementById('qolt-status');
  return el.hidden ? '' : el.textContent;
});
// The next version of the page, written by the folder's own writer: the same files but for a
// script that differs by a comment, so that only the page, the worker and the script are new.
function nextVersion(folder) {
  const input = path.join(copiesDir, 'next-input');
  const icons = path.join(copiesDir, 'next-icons');
  const out = path.join(copiesDir, 'next');
  fs.mkdirSync(input);
  fs.mkdirSync(icons);
  fs.copyFileSync(path.join(repo, 'src/host/web/index.html'), path.join(input, 'index.html'));
  fs.writeFileSync(path.join(input, 'qolt_web.js'),
                   Buffer.concat([fs.readFileSync(path.join(folder, fileOf(folder, 'js'))), Buffer.from('\n// the next version\n')]));
  fs.copyFileSync(path.join(folder, fileOf(folder, 'wasm')), path.join(input, 'qolt_web.wasm'));
  for (const size of [192, 512]) {
    const icon = fs.readdirSync(folder).find((n) => n.startsWith(`icon-${size}.`));
    fs.copyFileSync(path.join(folder, icon), path.join(icons, `icon-${size}.png`));
  }
  execFileSync('python3', [path.join(repo, 'tools/web_dist.py'), input, icons, out], { stdio: 'pipe' });
  return out;
}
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

  await test('a copy with a file missing or cut says the page\'s files are incomplete, naming the file', async () => {
    // Each a folder beside the others on one server: the script or the wasm gone, or cut half way
    // (mid-statement) or between two statements (it parses, but stops before it starts the game).
    const cuts = {
      half: (data) => data.subarray(0, Math.floor(data.length / 2)),
      beforeRun: (data) => data.subarray(0, data.lastIndexOf('Module["run"]=run;')),
    };
    const cases = [
      { name: 'script-missing', kind: 'js', fault: null },
      { name: 'script-cut', kind: 'js', fault: cuts.half },
      { name: 'script-cut-between-statements', kind: 'js', fault: cuts.beforeRun },
      { name: 'wasm-missing', kind: 'wasm', fault: null },
      { name: 'wasm-cut', kind: 'wasm', fault: cuts.half },
    ];
    for (const c of cases) {
      const folder = copyOfFolder(c.name);
      const file = path.join(folder, fileOf(folder, c.kind));
      if (c.fault) fs.writeFileSync(file, c.fault(fs.readFileSync(file)));
      else fs.rmSync(file);
      c.file = path.basename(file);
    }
    copies = await startServer(copiesDir);
    const failures = [];
    for (const c of cases) {
      const page = await context.newPage();
      try {
        await page.goto(`${copies.url}${c.name}/`);
        const said = await until(page, async () => (await statusOf(page)).includes('incomplete') ? statusOf(page)
                                                    : { ok: false, why: `the page says "${await statusOf(page)}"` },
                                 `${c.name}: the message`).catch((e) => e.message);
        if (!said.includes(`files are incomplete: ${c.file} `) || !said.includes('Reload') || /browser|ASSERTIONS/.test(said)) {
          failures.push(`${c.name}: ${said}`);
        }
      } finally {
        await page.close();
      }
    }
    check(failures.length === 0, failures.join('\n'));
  });

  await test('an installed copy plays its version until the server has the next one whole, then shows that', async () => {
    const folder = copyOfFolder('installed');
    const base = `${copies.url}installed/`;
    const page = await context.newPage();
    const scriptName = () => page.evaluate(() => document.getElementById('qolt-script').getAttribute('src'));
    const keptVersions = () => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('qolt-')));
    // The worker as far as it gets with what the server has: an update tried, installed or refused.
    const tryUpdate = () => page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      await r.update().catch(() => {});
      while (r.installing) await new Promise((resolve) => setTimeout(resolve, 50));
    });
    try {
      await page.goto(base);
      await untilScreen(page, ref.menu, 'the menu of the installed copy');
      await until(page, () => page.evaluate(() => !!navigator.serviceWorker.controller || { ok: false, why: 'no controlling worker' }),
                  'the service worker to take the page');
      const old = { script: fileOf(folder, 'js'), kept: await keptVersions() };
      const next = nextVersion(folder);
      const nextScript = fileOf(next, 'js');
      check(nextScript !== old.script, 'the next version has the same script');
      fs.copyFileSync(path.join(next, 'index.html'), path.join(folder, 'index.html'));
      fs.copyFileSync(path.join(next, 'sw.js'), path.join(folder, 'sw.js'));
      // The server's new page names a script it has not got, then one cut short: the old version plays on.
      for (const [what, put] of [['missing', () => {}],
                                 ['cut short', () => fs.writeFileSync(path.join(folder, nextScript),
                                                                      fs.readFileSync(path.join(next, nextScript)).subarray(0, 1000))]]) {
        put();
        await page.reload();
        await tryUpdate();
        await page.reload();
        await untilScreen(page, ref.menu, `the menu with the next script ${what}`);
        check(await scriptName() === old.script, `with the next script ${what} the page runs ${await scriptName()}`);
        check(await statusOf(page) === '', `with the next script ${what} the page says "${await statusOf(page)}"`);
        const kept = await keptVersions();
        check(JSON.stringify(kept) === JSON.stringify(old.kept), `with the next script ${what} the kept versions are ${kept}`);
        await page.keyboard.press('Space');
        await untilScreen(page, ref.banner, `the phase banner with the next script ${what}`);
      }
      // The script whole: the next worker keeps it all and takes over, and the next load is the new page.
      fs.copyFileSync(path.join(next, nextScript), path.join(folder, nextScript));
      await page.reload();
      await tryUpdate();
      await until(page, async () => {
        const kept = await keptVersions();
        return (kept.length === 1 && kept[0] !== old.kept[0]) || { ok: false, why: `kept ${kept}` };
      }, 'the next version to be kept in place of the old');
      await page.reload();
      await untilScreen(page, ref.menu, 'the menu of the next version');
      check(await scriptName() === nextScript, `after the next version took over the page runs ${await scriptName()}`);
    } finally {
      await page.close();
    }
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
