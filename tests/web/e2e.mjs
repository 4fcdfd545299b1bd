// End-to-end test of the browser build in real headless Chromium: the page loads, the opening
// animation and the menu show the same pixels as the headless runner draws, keys and the
// keyboard stick and gamepads reach the emulated PC, game A starts with its banner and tune, the
// figure walks, Q goes back to the menu, and the page's options work.
//   node tests/web/e2e.mjs        (after building build/web and the native qolt)
// Closes with "N passed, N failed" and exits non-zero when anything failed.
import fs from 'node:fs';
import path from 'node:path';
import { check, launch, readPng, results, runHeadless, serve, setUpFailed, test, webDir } from './harness.mjs';

process.on('uncaughtException', (e) => setUpFailed('the test run itself', e));
process.on('unhandledRejection', (e) => setUpFailed('the test run itself', e));

const W = 320, H = 200;

// --- Reference pictures from the headless runner ---------------------------------------------
// Machine time is virtual there. The opening animation holds its last frame for two seconds
// (the frame that two pictures half a second apart both show), the menu is up and still by 8 s,
// and the phase banner stays while its tune plays, from the key on.
const titleTimes = [1, 1.5, 2, 2.5, 3];
const refDir = runHeadless([
  ...titleTimes.map((t) => `${t} screenshot title-${t}.png`),
  '8   screenshot menu.png',
  '8   key space',
  '8.5 screenshot banner.png',
  '9   end',
  '',
].join('\n'));
const sameImage = (a, b) => a.pixels.every((v, i) => v === b.pixels[i]);
const titles = titleTimes.map((t) => readPng(path.join(refDir, `title-${t}.png`)));
const held = titles.findIndex((img, i) => i + 1 < titles.length && img.pixels.some((v) => v) && sameImage(img, titles[i + 1]));
if (held < 0) throw new Error('the headless runner shows no held last frame of the opening animation between 1 s and 3 s');
const ref = {
  title: titles[held],
  menu: readPng(path.join(refDir, 'menu.png')),
  banner: readPng(path.join(refDir, 'banner.png')),
};

// Regions of the screen, as [x0, y0, x1, y1) rectangles.
// The menu cursor's column (text column 14, rows 10 to 21): the menu blanks and redraws the
// cursor on every pass, so a look at any moment may catch it blank.
const cursorColumn = [104, 72, 112, 168];
// The text cells of the menu's four choices: printing fills whole cells, so these look the same
// whatever game came before, while the level behind the menu is as that game left it.
const menuWords = [[120, 72, 240, 80], [120, 88, 240, 96], [120, 136, 176, 144], [120, 152, 152, 160]];

function inside(x, y, r) { return x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; }

// Compares palette indices; returns '' or a description of where they differ.
function compareIndices(got, want, { only = null, skip = [] } = {}) {
  if (!got) return 'no screen';
  if (got.width !== want.width || got.height !== want.height)
    return `screen is ${got.width}x${got.height}, expected ${want.width}x${want.height}`;
  let n = 0, box = [Infinity, Infinity, -1, -1];
  for (let y = 0; y < want.height; ++y) {
    for (let x = 0; x < want.width; ++x) {
      if (only && !only.some((r) => inside(x, y, r))) continue;
      if (skip.some((r) => inside(x, y, r))) continue;
      const i = y * want.width + x;
      if (got.pixels[i] === want.pixels[i]) continue;
      ++n;
      box = [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)];
    }
  }
  return n ? `${n} pixels differ, within x ${box[0]}..${box[2]}, y ${box[1]}..${box[3]}` : '';
}

// --- The runner (test and check are the harness's) ----------------------------------------------
const notes = [];

// Polls `probe` until it returns a truthy value; throws with the last value when time runs out.
async function until(page, probe, { timeout = 10000, every = 50, what = 'the condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await probe();
    if (last && !(typeof last === 'object' && last.ok === false)) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}` + (last && last.why ? `: ${last.why}` : ''));
    await page.waitForTimeout(every);
  }
}

const screenOf = (page) => page.evaluate(() => {
  const s = Module.qoltScreen && Module.qoltScreen();
  return s && { width: s.width, height: s.height, mode: s.mode, pixels: Array.from(s.pixels), palette: Array.from(s.palette) };
});
const stateOf = (page) => page.evaluate(() => Module.qoltState && Module.qoltState());
const stickOf = (page) => page.evaluate(() => Module.qoltStick && Module.qoltStick());
const statsOf = (page) => page.evaluate(() => Module.qoltStats && Module.qoltStats());
// One standard-mapping pad in a page made with the fake navigator.getGamepads (fakePads), its
// axes and the indices of its buttons held.
const setPad = (page, axes, pressedButtons = []) => page.evaluate(([ax, pb]) => {
  const buttons = Array.from({ length: 17 }, (_, i) => ({ pressed: pb.includes(i), value: pb.includes(i) ? 1 : 0 }));
  window.__pads = [{ index: 0, id: 'test pad', connected: true, mapping: 'standard', axes: ax.concat([0, 0]), buttons }];
  window.dispatchEvent(new Event('gamepadconnected'));
}, [axes, pressedButtons]);
const fakePads = () => {
  window.__pads = [];
  Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => window.__pads });
};

// Waits until the emulated screen shows `want` (in the regions given).
async function untilScreen(page, want, opts, what, timeout = 10000) {
  return until(page, async () => {
    const why = compareIndices(await screenOf(page), want, opts);
    return why ? { ok: false, why } : true;
  }, { timeout, every: 40, what });
}

// Takes a screenshot of the canvas as the page shows it and compares it with `want` through
// its palette: every emulated pixel is a block of device pixels whose centre has its colour,
// and whose middle row is that colour from edge to edge (hard pixel edges). Pixels in `skip`
// and of the pulsing logo colours are left out. Returns '' or what differs.
async function compareShown(page, want, skip) {
  const shot = readPng(await page.locator('#qolt-screen').screenshot());
  const level8 = (v) => (v << 2) | (v >> 4);
  const at = (x, y) => {
    const o = (y * shot.width + x) * shot.channels;
    return [shot.pixels[o], shot.pixels[o + 1], shot.pixels[o + 2]];
  };
  let centres = 0, edges = 0, first = '';
  for (let y = 0; y < H; ++y) {
    const y0 = Math.floor(y * shot.height / H), y1 = Math.floor((y + 1) * shot.height / H);
    const cy = Math.floor((y0 + y1 - 1) / 2);
    for (let x = 0; x < W; ++x) {
      if (skip.some((r) => inside(x, y, r))) continue;
      const index = want.pixels[y * W + x];
      if (index === 254 || index === 255) continue;
      const rgb = [0, 1, 2].map((k) => level8(want.palette[index * 3 + k] >> 2));
      const x0 = Math.floor(x * shot.width / W), x1 = Math.floor((x + 1) * shot.width / W);
      const same = (c) => c[0] === rgb[0] && c[1] === rgb[1] && c[2] === rgb[2];
      const centre = at(Math.floor((x0 + x1 - 1) / 2), cy);
      if (!same(centre)) {
        if (!centres) first = `(${x}, ${y}) shows ${centre} at its centre, expected ${rgb}`;
        ++centres;
        continue;
      }
      for (let dx = x0; dx < x1; ++dx) if (!same(at(dx, cy))) { ++edges; break; }
    }
  }
  if (centres) return `${centres} pixels show another colour; first ${first}`;
  if (edges) return `${edges} pixels are not crisp across their block`;
  return '';
}

function watchPage(page, log) {
  page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon|404/.test(m.text())) log.push(`console: ${m.text()}`); });
}

// --- The tests --------------------------------------------------------------------------------
let server, url, browser;
try {
  ({ server, url } = await serve());
  browser = await launch();
} catch (e) {
  setUpFailed('starting the page server and Chromium', e);
}
let exitCode = 1;
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  watchPage(page, errors);

  await test('the page\'s folder holds the page\'s own files and no build files', async () => {
    // What `tools/web.sh serve` serves: nothing with the build's paths in it.
    const names = fs.readdirSync(webDir).sort();
    check(JSON.stringify(names) === JSON.stringify(['index.html', 'qolt_web.js', 'qolt_web.wasm']),
          `${webDir} holds ${names.join(', ')}`);
  });

  await test('the page loads and shows its first frame', async () => {
    await page.goto(url);
    const stats = await until(page, async () => {
      const s = await statsOf(page);
      return s && s.frames > 0 && s;
    }, { what: 'a frame on the canvas' });
    notes.push(`first frame ${stats.firstFrameAt.toFixed(0)} ms after the page was opened`);
    check(await page.evaluate(() => document.getElementById('qolt-status').hidden), 'the status line shows something');
  });

  await test('the opening animation shows the frames the headless runner draws', async () => {
    await untilScreen(page, ref.title, {}, 'the last frame of the opening animation');
  });

  await test('the menu shows the palette indices the headless runner draws', async () => {
    await untilScreen(page, ref.menu, { skip: [cursorColumn] }, 'the menu');
    const s = await stateOf(page);
    check(s.mode === 'graphics' && s.menu_choice === 0, `state ${JSON.stringify({ mode: s.mode, menu_choice: s.menu_choice })}`);
  });

  await test('the canvas shows the menu through the palette, 4:3 at a whole scale, crisp', async () => {
    await page.waitForTimeout(100);  // the next display refresh has shown it
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('qolt-screen');
      const r = c.getBoundingClientRect();
      return { w: r.width * devicePixelRatio, h: r.height * devicePixelRatio, rendering: getComputedStyle(c).imageRendering };
    });
    check(canvas.w % W === 0 && canvas.w * 3 === canvas.h * 4, `the canvas shows ${canvas.w}x${canvas.h}: no whole 4:3 frame`);
    check(canvas.rendering === 'pixelated', `image-rendering is ${canvas.rendering}`);
    const why = await compareShown(page, ref.menu, [cursorColumn]);
    check(!why, why);
  });

  await test('the menu is shown at about 60 frames a second', async () => {
    const a = await statsOf(page);
    await page.waitForTimeout(2000);
    const b = await statsOf(page);
    const fps = (b.frames - a.frames) / 2;
    const pictures = (b.pictures - a.pictures) / 2;
    notes.push(`menu: ${fps.toFixed(1)} frames a second on the canvas (${pictures.toFixed(1)} pictures handed over)`);
    // The menu changes its colours on every pass, far more often than the display refreshes:
    // the host hands over a picture for each refresh, and the browser shows them.
    check(pictures >= 50, `${pictures} pictures a second handed to the page`);
    check(fps >= 30, `${fps} frames a second shown`);
  });

  await test('typed keys reach the game: 2 and 8 move the menu cursor', async () => {
    await page.keyboard.press('2');
    await until(page, async () => (await stateOf(page)).menu_choice === 1, { timeout: 3000, what: 'menu_choice 1' });
    await page.keyboard.press('8');
    await until(page, async () => (await stateOf(page)).menu_choice === 0, { timeout: 3000, what: 'menu_choice 0' });
  });

  await test('Up and Down step the menu cursor once a tap, as the keypad 8 and 2 did', async () => {
    // From GAME A one step down (as "2" above) and back up (as "8").
    for (const [key, choice] of [['ArrowDown', 1], ['ArrowUp', 0]]) {
      await page.keyboard.down(key);
      await page.waitForTimeout(30);
      await page.keyboard.up(key);
      await until(page, async () => (await stateOf(page)).menu_choice === choice, { timeout: 3000, what: `menu_choice ${choice}` });
      await page.waitForTimeout(150);  // and no more steps after it
      const s = await stateOf(page);
      check(s.menu_choice === choice, `${key}: menu_choice ${s.menu_choice}, not ${choice}`);
      const stick = await stickOf(page);
      check(stick.y === 75, `${key} moved the stick's Y to ${stick.y}`);
    }
  });

  await test('Space starts game A and the banner PHASE = 1 shows as the headless runner draws it', async () => {
    await page.keyboard.press('Space');
    await untilScreen(page, ref.banner, {}, 'the phase banner', 5000);
    const s = await stateOf(page);
    check(s.phase === 1 && s.menu_choice === 0, `phase ${s.phase}, menu_choice ${s.menu_choice}`);
  });

  await test('the speaker plays the phase tune through Web Audio', async () => {
    const heard = await page.evaluate(async () => {
      const a = QoltWeb.audio;
      const levels = [];
      for (let i = 0; i < 20; ++i) {
        levels.push(a.gain.gain.value);
        await new Promise((r) => setTimeout(r, 50));
      }
      return { state: a.ctx.state, levels, frequency: a.osc.frequency.value, stats: Module.qoltStats() };
    });
    check(heard.state === 'running', `the AudioContext is ${heard.state}`);
    check(heard.stats.soundsScheduled > 0, 'no entry of the play queue was scheduled');
    check(heard.levels.some((v) => v > 0.1), `the speaker stayed silent: gain ${heard.levels.join(' ')}`);
    check(heard.frequency > 20 && heard.frequency < 20000, `square wave at ${heard.frequency} Hz`);
    // The tune's entries follow one another without gaps or overlaps on the audio clock, as
    // they do in machine time: one mapping of machine time onto the loudspeaker for the tune.
    const tune = heard.stats.recentSounds;
    const gaps = tune.slice(1).map((e, i) => e[0] - tune[i][1]).filter((d) => Math.abs(d) > 0.0005);
    check(tune.length >= 10 && !gaps.length, `${tune.length} entries, gaps ${gaps.map((d) => d.toFixed(4)).join(' ')}`);
    check(tune.filter((e) => e[2] > 0).length >= tune.length / 2, 'the tune is mostly silences');
    notes.push(`audio: ${heard.stats.soundsScheduled} entries scheduled, ${heard.stats.soundsLate} too late, ` +
               `${heard.stats.soundRests} rests in silences`);
  });

  await test('the figure walks right while ArrowRight is held, and stops when it is let go', async () => {
    const start = (await stateOf(page)).player_x;
    await page.keyboard.down('ArrowRight');
    const moved = await until(page, async () => {
      const s = await stateOf(page);
      return s.player_x >= start + 30 && s;
    }, { timeout: 8000, what: 'player_x to grow by 30' });
    await page.keyboard.up('ArrowRight');
    await page.waitForTimeout(300);
    const a = (await stateOf(page)).player_x;
    await page.waitForTimeout(400);
    const b = (await stateOf(page)).player_x;
    check(a === b, `player_x went on from ${a} to ${b} after the key was let go`);
    check(moved.player_dir === 'R', `player_dir ${moved.player_dir}`);
  });

  await test('the tune has ended and the speaker is silent in play', async () => {
    const gain = await page.evaluate(() => QoltWeb.audio.gain.gain.value);
    check(gain === 0, `gain ${gain}`);
  });

  // In play, where the stick and its buttons only walk, run and jump.
  await test('the keyboard stick: Left and Right read 10 / 75 / 140, Z and Left Ctrl are button A, X and Left Alt button B', async () => {
    const cases = [
      ['ArrowLeft', { x: 10, y: 75 }], ['ArrowRight', { x: 140, y: 75 }],
      ['z', { a: true, b: false }], ['ControlLeft', { a: true, b: false }],
      ['x', { a: false, b: true }], ['AltLeft', { a: false, b: true }],
    ];
    for (const [key, want] of cases) {
      await page.keyboard.down(key);
      await until(page, async () => {
        const s = await stickOf(page);
        return Object.entries(want).every(([k, v]) => s[k] === v) || { ok: false, why: JSON.stringify(s) };
      }, { timeout: 2000, what: `${key} held to read ${JSON.stringify(want)}` });
      await page.keyboard.up(key);
      await until(page, async () => {
        const s = await stickOf(page);
        return (s.x === 75 && s.y === 75 && !s.a && !s.b) || { ok: false, why: JSON.stringify(s) };
      }, { timeout: 2000, what: `${key} let go to read the centre` });
    }
    // Both arrows of an axis held: the one pressed last wins, and letting it go gives the other.
    await page.keyboard.down('ArrowLeft');
    await page.keyboard.down('ArrowRight');
    await until(page, async () => (await stickOf(page)).x === 140, { timeout: 2000, what: 'the later arrow to win' });
    await page.keyboard.up('ArrowRight');
    await until(page, async () => (await stickOf(page)).x === 10, { timeout: 2000, what: 'the arrow still held' });
    await page.keyboard.up('ArrowLeft');
  });

  await test('Q goes back to the menu', async () => {
    // The enemies stay in play across "Q", and the menu's first world update lets them step: one
    // on the floor near the start point (40, 153) would catch the figure there and play the
    // lost life from the menu, as the game does. So quit while none is near it. And a "Q" that
    // arrives before the frame's first key read is used up there, as the game does: press again
    // until the menu shows.
    const near_start = (on, x, y) => on === 1 && y > 133 && x > 20 && x < 70;
    const menuShown = async () => !compareIndices(await screenOf(page), ref.menu, { only: menuWords });
    await until(page, async () => {
      if (await menuShown()) return true;
      const s = await stateOf(page);
      if (s && s.mode === 'graphics' && s.phase_ticks > 0 &&
          (near_start(s.enemy1_on, s.enemy1_x, s.enemy1_y) || near_start(s.enemy2_on, s.enemy2_x, s.enemy2_y))) {
        return { ok: false, why: 'an enemy is near the start point' };
      }
      await page.keyboard.press('q');
      await page.waitForTimeout(300);
      return (await menuShown()) || { ok: false, why: 'no menu after "q"' };
    }, { timeout: 20000, every: 20, what: 'the menu again' });
    const s = await stateOf(page);
    check(s.score_1 === 0 && s.player_x === 40, `score_1 ${s.score_1}, player_x ${s.player_x}`);
  });

  if (errors.length) {
    await test('the page reported no errors', async () => { throw new Error(errors.join('\n')); });
  }
  await context.close();

  // --- Pages with options ---------------------------------------------------------------------
  await test('a gamepad moves the stick: centre 75, extremes 0 and 255; an unplugged pad reads centred', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await ctx.addInitScript(fakePads);
    const p = await ctx.newPage();
    await p.goto(url);
    await until(p, async () => (await stickOf(p)), { what: 'the game to start' });
    const pad = (axes, pressedButtons) => setPad(p, axes, pressedButtons);
    const cases = [
      [[0, 0], [], { x: 75, y: 75, a: false, b: false }],
      [[1, 0], [], { x: 255, y: 75 }], [[-1, 0], [], { x: 0 }], [[0, -1], [], { x: 75, y: 0 }], [[0, 1], [], { y: 255 }],
      [[0.2, -0.2], [], { x: 75, y: 75 }],            // a stick resting a little off centre
      [[0.5, 0], [], { x: 90 + Math.floor((255 - 90) * (16384 - 8000) / (32767 - 8000)) }],
      [[0, 0], [15], { x: 255 }], [[0, 0], [14], { x: 0 }], [[0, 0], [12], { y: 75 }], [[1, 0], [14], { x: 0 }],
      [[0, 0], [0], { b: true, a: false }], [[0, 0], [5], { b: true }], [[0, 0], [2], { a: true, b: false }],
    ];
    for (const [axes, buttons, want] of cases) {
      await pad(axes, buttons);
      await until(p, async () => {
        const s = await stickOf(p);
        return Object.entries(want).every(([k, v]) => s[k] === v) || { ok: false, why: JSON.stringify(s) };
      }, { timeout: 2000, what: `pad ${JSON.stringify({ axes, buttons })} to read ${JSON.stringify(want)}` });
    }
    await pad([1, 1], [0, 2]);
    await until(p, async () => (await stickOf(p)).x === 255, { timeout: 2000, what: 'the pad pushed' });
    await p.evaluate(() => { window.__pads = []; });
    await until(p, async () => {
      const s = await stickOf(p);
      return (s.x === 75 && s.y === 75 && !s.a && !s.b) || { ok: false, why: JSON.stringify(s) };
    }, { timeout: 2000, what: 'an unplugged pad to read centred' });
    await ctx.close();
  });

  await test('a pad chooses with Start, pauses with the guide button and saves with Back + R1', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await ctx.addInitScript(fakePads);
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    const press = async (pressedButtons) => {
      await setPad(p, [0, 0], pressedButtons);
      await p.waitForTimeout(150);  // the page reads its pads every few milliseconds
    };
    const host = () => p.evaluate(() => Module.qoltHost());
    await press([9]);  // Start: Space, game A from the menu
    await press([]);
    await until(p, async () => (await stateOf(p)).phase === 1, { timeout: 5000, what: 'game A to start' });
    await press([16]);  // the guide button
    await until(p, async () => (await host()).banner === 'PAUSED', { timeout: 2000, what: 'PAUSED' });
    await press([8]);
    await press([8, 5]);  // Back held + the right shoulder: a save, and the pause holds
    await until(p, async () => (await host()).note === 'SAVED', { timeout: 2000, what: 'SAVED' });
    check((await host()).banner === 'PAUSED', 'the save ended the pause');
    await press([8]);
    await press([]);
    await press([16]);
    await until(p, async () => (await host()).banner === '', { timeout: 2000, what: 'the pause to end' });
    await ctx.close();
  });

  await test('the browser keeps its own Ctrl shortcuts; the game keeps its keys, Alt and Ctrl with them too', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    const taken = await p.evaluate(() => {
      const keys = [['r', { ctrlKey: true }], ['L', { ctrlKey: true, shiftKey: true }], ['Tab', { ctrlKey: true }],
                    ['=', { ctrlKey: true }], ['-', { ctrlKey: true }], ['0', { ctrlKey: true }],
                    ['ArrowLeft', { altKey: true }], ['ArrowRight', { ctrlKey: true }], ['x', { ctrlKey: true }],
                    [' ', {}], ['Tab', {}], ['r', {}], ['r', { ctrlKey: true, altKey: true }]];
      return keys.map(([key, mods]) => !window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true, ...mods })));
    });
    const want = [false, false, false, false, false, false, true, true, true, true, true, true, true];
    check(JSON.stringify(taken) === JSON.stringify(want), `the page took ${JSON.stringify(taken)}, not ${JSON.stringify(want)}`);
    await ctx.close();
  });

  await test('?nojoystick: no stick at all, neither keyboard nor gamepad', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url + '?nojoystick');
    await untilScreen(p, ref.menu, { only: menuWords }, 'the menu');
    await p.keyboard.down('ArrowRight');
    await p.waitForTimeout(200);
    const stick = await stickOf(p);
    await p.keyboard.up('ArrowRight');
    const s = await stateOf(p);
    check(!stick.enabled && !stick.attached && stick.x === 75, `stick ${JSON.stringify(stick)}`);
    check(s.joystick_on === 0, `joystick_on ${s.joystick_on}`);
    await ctx.close();
  });

  await test('the picture takes the largest crisp size and the controls hint stays in sight', async () => {
    // [viewport, touch, least picture width, whole-number width or not]
    const cases = [[1024, 700, false, 700], [800, 600, false, 500], [1280, 800, false, 960], [390, 844, true, 390]];
    for (const [w, h, touch, least] of cases) {
      const ctx = await browser.newContext({ viewport: { width: w, height: h }, hasTouch: touch, isMobile: touch });
      const p = await ctx.newPage();
      await p.goto(url);
      await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
      const box = await p.evaluate(() => {
        const r = (id) => { const b = document.getElementById(id).getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
        return { canvas: r('qolt-screen'), help: r('qolt-help'), touch: !document.getElementById('qolt-touch').hidden };
      });
      const [cl, ct, cr, cb] = box.canvas;
      const [hl, ht, hr, hb] = box.help;
      check(cr - cl >= least, `${w}x${h}: the picture is ${cr - cl} wide, not at least ${least}`);
      check(Math.abs((cb - ct) * 4 - (cr - cl) * 3) <= 4, `${w}x${h}: the picture is not 4:3 (${cr - cl}x${cb - ct})`);
      check(cl >= 0 && ct >= 0 && cr <= w && cb <= h, `${w}x${h}: the picture leaves the page: ${box.canvas}`);
      check(hl < w && ht < h && hr > 0 && hb > 0 && (hr - hl) * (Math.min(hb, h) - ht) > 0,
            `${w}x${h}: the controls hint is out of sight: ${box.help}`);
      check(box.touch === touch, `${w}x${h}: touch controls ${box.touch ? 'shown' : 'hidden'}`);
      await ctx.close();
    }
  });

  await test('a touch-screen laptop shows the touch controls at the first touch and hides them at the next key', async () => {
    // (Chromium's touch emulation makes every pointer coarse, a phone's: the laptop is a page
    // with a fine pointer that is given a touch's pointer event.)
    const ctx = await browser.newContext({ viewport: { width: 1366, height: 768 } });
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    const shown = () => p.evaluate(() => !document.getElementById('qolt-touch').hidden);
    check(!(await shown()), 'the touch controls are there before any touch');
    await p.evaluate(() => document.getElementById('qolt-screen').dispatchEvent(
      new PointerEvent('pointerdown', { pointerType: 'touch', bubbles: true, clientX: 600, clientY: 300 })));
    await until(p, shown, { timeout: 2000, what: 'the touch controls after a touch' });
    await p.keyboard.press('2');
    await until(p, async () => !(await shown()), { timeout: 2000, what: 'the touch controls to go at a key' });
    await ctx.close();
  });

  await test('touch controls: the stick walks, JUMP and RUN are the buttons, several fingers at once', async () => {
    const ctx = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    const centre = (sel) => p.evaluate((q) => {
      const b = document.querySelector(q).getBoundingClientRect();
      return [b.left + b.width / 2, b.top + b.height / 2, b.width];
    }, sel);
    const [sx, sy, sw] = await centre('#qolt-touch .stick');
    const [jx, jy] = await centre('#qolt-touch .jump');
    const [rx, ry] = await centre('#qolt-touch .run');
    const cdp = await ctx.newCDPSession(p);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    // A push down the stick steps the menu once, as Down does.
    await touch('touchStart', [{ x: sx, y: sy + sw * 0.4, id: 1 }]);
    await touch('touchEnd', []);
    await until(p, async () => (await stateOf(p)).menu_choice === 1, { timeout: 3000, what: 'a step down the menu' });
    // The stick pushed right and JUMP held together, then RUN as well.
    await touch('touchStart', [{ x: sx + sw * 0.4, y: sy, id: 1 }, { x: jx, y: jy, id: 2 }]);
    await until(p, async () => {
      const s = await stickOf(p);
      return (s.x === 140 && s.b) || { ok: false, why: JSON.stringify(s) };
    }, { timeout: 2000, what: 'stick right and jump at once' });
    await touch('touchMove', [{ x: sx + sw * 0.4, y: sy, id: 1 }, { x: jx, y: jy, id: 2 }, { x: rx, y: ry, id: 3 }]);
    await until(p, async () => (await stickOf(p)).a, { timeout: 2000, what: 'run held too' });
    await touch('touchEnd', []);
    await until(p, async () => {
      const s = await stickOf(p);
      return (s.x === 75 && !s.a && !s.b) || { ok: false, why: JSON.stringify(s) };
    }, { timeout: 2000, what: 'every control let go' });
    await ctx.close();
  });

  await test('P pauses: machine time stands still, the page says PAUSED, a key goes on and is not the game\'s', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    await p.keyboard.press('p');
    await until(p, async () => (await p.evaluate(() => Module.qoltHost())).banner === 'PAUSED', { timeout: 2000, what: 'PAUSED' });
    const t0 = (await stateOf(p)).t;
    await p.waitForTimeout(500);
    const t1 = (await stateOf(p)).t;
    check(t1 === t0, `machine time ran on while paused: ${t0} -> ${t1}`);
    await p.keyboard.press('2');  // ends the pause; the menu must not move for it
    await until(p, async () => (await p.evaluate(() => Module.qoltHost())).banner === '', { timeout: 2000, what: 'the pause to end' });
    await p.waitForTimeout(300);
    const s = await stateOf(p);
    check(s.t > t1, 'machine time did not go on');
    check(s.menu_choice === 0, `the key that ended the pause reached the game: menu_choice ${s.menu_choice}`);
    await ctx.close();
  });

  await test('in a silence the AudioContext is suspended; the next entry resumes it and is scheduled whole', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    await p.keyboard.press('2');  // the first key starts the sound; the menu is silent
    await until(p, async () => p.evaluate(() => QoltWeb.audio.resting && QoltWeb.audio.ctx.state === 'suspended'),
                { timeout: 4000, what: 'the AudioContext to be suspended in the silence' });
    // An entry handed over right after the wake, while the context is still starting, waits
    // for it and is then scheduled from its own time, whole.
    const heard = await p.evaluate(async () => {
      const before = Module.qoltStats().soundsScheduled;
      QoltWeb.wakeSound();
      QoltWeb.sound(performance.now(), 300, 440);
      await new Promise((r) => setTimeout(r, 250));
      const stats = Module.qoltStats();
      const last = stats.recentSounds[stats.recentSounds.length - 1];
      return { state: QoltWeb.audio.ctx.state, scheduled: stats.soundsScheduled - before, late: stats.soundsLate,
               length: last ? last[1] - last[0] : 0 };
    });
    check(heard.state === 'running', `the AudioContext is ${heard.state}`);
    check(heard.scheduled === 1 && heard.late === 0, `${heard.scheduled} scheduled, ${heard.late} late`);
    check(Math.abs(heard.length - 0.3) < 0.001, `the note lasts ${heard.length} s on the audio clock`);
    await ctx.close();
  });

  await test('F7 and F8 step the volume, F6 mutes, F12 offers the picture as a PNG, the icon is the figure', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    const host = () => p.evaluate(() => Module.qoltHost());
    await p.keyboard.press('F7');
    await until(p, async () => (await host()).volume === 60, { timeout: 2000, what: 'volume 60' });
    check((await host()).note === 'VOLUME 60', `note ${(await host()).note}`);
    await p.keyboard.press('F8');
    await p.keyboard.press('F8');
    await until(p, async () => (await host()).volume === 80, { timeout: 2000, what: 'volume 80' });
    await p.keyboard.press('F6');
    await until(p, async () => (await host()).muted, { timeout: 2000, what: 'muted' });
    const keys = (await stateOf(p)).menu_choice;
    check(keys === 0, `a volume key reached the game: menu_choice ${keys}`);
    const [download] = await Promise.all([p.waitForEvent('download', { timeout: 5000 }), p.keyboard.press('F12')]);
    check(/^qolt-\d{4}-\d\d-\d\d-\d{6}\.png$/.test(download.suggestedFilename()), `download named ${download.suggestedFilename()}`);
    const file = await download.path();
    const png = fs.readFileSync(file);
    check(png.slice(1, 4).toString() === 'PNG' && png.readUInt32BE(16) === 320 && png.readUInt32BE(20) === 200,
          'the download is no 320x200 PNG');
    // Indexed, as the window's and the headless runner's: the screen's own indices and palette.
    const shot = readPng(png);
    check(png[25] === 3 && shot.channels === 1 && shot.palette && shot.palette.length === 768,
          `the PNG is not indexed (colour type ${png[25]})`);
    const screen = await screenOf(p);
    const differ = shot.pixels.filter((v, i) => v !== screen.pixels[i] && i % W < cursorColumn[0]).length;
    check(differ === 0, `${differ} of the picture's indices are not the screen's`);
    const icon = await p.evaluate(() => document.querySelector('link[rel="icon"]').href);
    check(icon.startsWith('data:image/png;base64,') && icon.length > 200, `favicon ${icon.slice(0, 40)}`);
    await ctx.close();
  });

  await test('Backspace runs the game backwards; F5 saves in the browser\'s storage and F9 goes back, also after a reload', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url);
    const host = () => p.evaluate(() => Module.qoltHost());
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    await until(p, async () => (await stateOf(p)).t > 5, { timeout: 5000, what: 'five seconds of machine time' });
    // Held for half a second: machine time goes back by more than it went on.
    const before = (await stateOf(p)).t;
    await p.keyboard.down('Backspace');
    await until(p, async () => (await host()).note === 'REWIND', { timeout: 2000, what: 'REWIND' });
    await p.waitForTimeout(500);
    const during = (await stateOf(p)).t;
    await p.keyboard.up('Backspace');
    check(during < before - 0.5, `machine time went from ${before} to ${during} while rewinding`);
    await until(p, async () => (await stateOf(p)).t > during + 0.3, { timeout: 3000, what: 'play to go on after the rewind' });

    await p.keyboard.press('F5');
    await until(p, async () => (await host()).note === 'SAVED', { timeout: 2000, what: 'SAVED' });
    const saved = (await stateOf(p)).t;
    check(await p.evaluate(() => localStorage.getItem('qolt-state-quick') !== null), 'nothing in the storage');
    await p.keyboard.press('2');  // the menu's cursor moves on after the save
    await until(p, async () => (await stateOf(p)).menu_choice === 1, { timeout: 2000, what: 'the cursor on game B' });
    await p.keyboard.press('F9');
    await until(p, async () => (await host()).note === 'LOADED', { timeout: 2000, what: 'LOADED' });
    const loaded = await stateOf(p);
    check(loaded.menu_choice === 0 && loaded.t < saved + 0.5, `after F9: cursor ${loaded.menu_choice}, t ${loaded.t} (saved ${saved})`);

    // A reload keeps the slot; a damaged slot is refused and the game goes on.
    await p.reload();
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu after a reload');
    await p.keyboard.press('F9');
    await until(p, async () => (await host()).note === 'LOADED', { timeout: 2000, what: 'LOADED after a reload' });
    await p.evaluate(() => localStorage.setItem('qolt-state-quick', btoa('QOLTSAVE broken')));
    const t0 = (await stateOf(p)).t;
    await p.keyboard.press('F9');
    await until(p, async () => (await host()).note === 'SAVE STATE CUT SHORT', { timeout: 2000, what: 'the refusal' });
    await p.waitForTimeout(200);
    check((await stateOf(p)).t > t0, 'the game did not go on after a refused state');
    await ctx.close();
  });

  await test('?mute: keys work and no sound is made', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url + '?mute');
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    await p.keyboard.press('Space');
    await untilScreen(p, ref.banner, {}, 'the phase banner', 5000);
    const stats = await statsOf(p);
    const audio = await p.evaluate(() => QoltWeb.audio);
    check(stats.audio === 'muted' && audio === null, `audio ${stats.audio}`);
    check(stats.soundsScheduled === 0, `${stats.soundsScheduled} sounds scheduled`);
    await ctx.close();
  });

  await test('?noaspect: square pixels at a whole scale', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url + '?noaspect');
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    await p.waitForTimeout(100);
    const c = await p.evaluate(() => {
      const r = document.getElementById('qolt-screen').getBoundingClientRect();
      return { w: r.width * devicePixelRatio, h: r.height * devicePixelRatio };
    });
    check(c.w % W === 0 && c.h % H === 0 && c.w / W === c.h / H, `the canvas shows ${c.w}x${c.h}`);
    const why = await compareShown(p, ref.menu, [cursorColumn]);
    check(!why, why);
    await ctx.close();
  });

  await test('an option the page does not know is named beside the canvas, and the game runs on', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url + '?speed=fast&colour=1');
    await until(p, async () => (await statsOf(p)).frames > 0, { what: 'a frame' });
    const status = await p.evaluate(() => {
      const el = document.getElementById('qolt-status');
      return { hidden: el.hidden, text: el.textContent };
    });
    check(!status.hidden && /speed/.test(status.text) && /colour/.test(status.text), `status ${JSON.stringify(status)}`);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    await ctx.close();
  });

  await test('the fastest emulated PC (?speed=1000) still leaves the page its turns: frames show and keys arrive', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url + '?speed=1000');
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu', 15000);
    const a = await statsOf(p);
    await p.keyboard.press('2');
    await until(p, async () => (await stateOf(p)).menu_choice === 1, { timeout: 3000, what: 'menu_choice 1' });
    await p.waitForTimeout(1000);
    const b = await statsOf(p);
    check(b.frames - a.frames >= 10, `${b.frames - a.frames} frames shown in over a second`);
    await ctx.close();
  });

  await test('QUIT ends the program, the page says so, and a key starts it again', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p = await ctx.newPage();
    await p.goto(url);
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    // Down from game A: game B, then past the two missing places to OPTIONS, then QUIT.
    for (const want of [1, 4, 5]) {
      await p.keyboard.press('2');
      await until(p, async () => (await stateOf(p)).menu_choice === want, { timeout: 3000, what: `menu_choice ${want}` });
    }
    await p.keyboard.press('Space');
    await until(p, async () => {
      const s = await stateOf(p);
      return (s.mode === 'text' && s.text.some((line) => line.includes('PRESS ANY KEY'))) || { ok: false, why: s.mode };
    }, { timeout: 3000, what: 'the quit screen' });
    await p.keyboard.press('a');  // the quit screen's key
    const ended = await until(p, async () => {
      const el = await p.evaluate(() => {
        const e = document.getElementById('qolt-status');
        return { hidden: e.hidden, text: e.textContent };
      });
      return (!el.hidden && /ended/.test(el.text)) || { ok: false, why: JSON.stringify(el) };
    }, { timeout: 8000, what: 'the page to say the game ended' });
    check(ended, 'no end');
    check((await stateOf(p)) === null, 'the ended game still answers');
    await p.keyboard.press('Enter');
    await untilScreen(p, ref.title, {}, 'the opening animation again');
    await ctx.close();
  });

  await test('?record: the session downloads as a script that the headless runner plays again exactly', async () => {
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
    const p = await ctx.newPage();
    await p.goto(url + '?record&mute');
    await untilScreen(p, ref.menu, { skip: [cursorColumn] }, 'the menu');
    check(await p.evaluate(() => !document.getElementById('qolt-record').hidden), 'no download button');
    // A key, keys that need the script's escapes, and the keyboard stick pushed left for a while.
    await p.keyboard.press('2');
    await until(p, async () => (await stateOf(p)).menu_choice === 1, { timeout: 3000, what: 'menu_choice 1' });
    await p.keyboard.press('Home');
    await p.keyboard.press('#');
    await p.keyboard.down('ArrowLeft');
    await p.waitForTimeout(150);
    await p.keyboard.up('ArrowLeft');
    await p.waitForTimeout(300);
    // The page runs only while the game waits inside a sync: all of this is of one instant.
    const seen = await p.evaluate(() => {
      const s = Module.qoltScreen();
      return { state: qoltString(Module['_qolt_state_json']()), recording: Module.qoltRecording(),
               pixels: Array.from(s.pixels), palette: Array.from(s.palette) };
    });
    const lines = seen.recording.split('\n');
    check(/^0\.000000000 machine \d\d:\d\d:\d\d\.\d{9} 1$/.test(lines[0]), `first line ${lines[0]}`);
    // It ends at the moment shown: the machine time of the state read with it.
    const t = /"t":([0-9.]+)/.exec(seen.state)[1];
    const last = lines[lines.length - 2];
    check(lines[lines.length - 1] === '' && last.endsWith(' end') && Number(last.split(' ')[0]) === Number(t),
          `the recording's last line is '${last}', not an end at ${t}`);
    for (const want of [' key 2', ' key \\x00\\x47', ' key \\x23', ' joystick 10 75', ' joystick 75 75'])
      check(lines.some((l) => l.endsWith(want) || l.includes(want + ' ')), `no '${want}' in\n${seen.recording}`);
    const [download] = await Promise.all([p.waitForEvent('download'), p.click('#qolt-record')]);
    check(download.suggestedFilename() === 'qolt-session.txt', download.suggestedFilename());
    const saved = fs.readFileSync(await download.path(), 'utf8');
    // The download is the recording, ended at the moment it was made (no earlier than the one above).
    const body = (text) => text.slice(0, text.lastIndexOf('\n', text.length - 2) + 1);
    const savedEnd = saved.slice(body(saved).length);
    check(body(saved) === body(seen.recording) && / end\n$/.test(savedEnd) && Number(savedEnd.split(' ')[0]) >= Number(t),
          `the download is not the recording ended: ...${savedEnd}`);
    check((await stateOf(p)).menu_choice !== undefined, 'the click on the button ended the game');
    // Played again exactly as downloaded, it runs to its end.
    fs.rmSync(runHeadless(saved), { recursive: true, force: true });

    // Played again to the moment shown, the screen and the state are the page's.
    const dir = runHeadless(`${body(seen.recording)}${t} screenshot shot.png\n${t} state state.json\n${t} end\n`);
    try {
      const replayed = readPng(path.join(dir, 'shot.png'));
      check(fs.readFileSync(path.join(dir, 'state.json'), 'utf8') === seen.state + '\n', 'the replayed state differs');
      const why = compareIndices({ width: W, height: H, pixels: seen.pixels }, replayed);
      check(!why, `the replayed screen differs: ${why}`);
      const level8 = (v) => (v << 2) | (v >> 4);
      check(seen.palette.every((v, i) => level8(v) === replayed.palette[i]), 'the replayed palette differs');
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    await ctx.close();
  });

  exitCode = results.failed ? 1 : 0;
} catch (e) {
  console.log(`FAIL  the test run itself\n      ${e && e.stack || e}`);
  ++results.failed;
} finally {
  await browser.close();
  server.close();
  fs.rmSync(refDir, { recursive: true, force: true });
}
for (const n of notes) console.log(`note  ${n}`);
console.log(`${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed ? 1 : exitCode);
