// How many quick taps of the jump key start a jump on the page: game A is started, the X key is
// tapped for 20 to 150 ms at spread-out moments in play, and the session's recording (?record)
// is played again by the headless runner with a trace, which tells for each tap made while the
// figure stood on the floor in play whether the figure left the floor within a second.
//   node tests/web/taps.mjs        (after building build/web; QOLT_NATIVE names the runner)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, nativeBinary, serve, webDir } from './harness.mjs';

const lengths = [20, 40, 60, 80, 100, 120, 150, 20, 40, 60, 80, 100, 120, 150, 20, 50, 90, 130, 30, 70];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qolt-taps-'));
const { server, url } = await serve(fs.existsSync(path.join(webDir, 'page')) ? path.join(webDir, 'page') : webDir);
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(url + '?record');
  await page.waitForTimeout(5000);
  await page.keyboard.press('Space');
  await page.waitForTimeout(9000);
  for (const ms of lengths) {
    await page.keyboard.down('x');
    await page.waitForTimeout(ms);
    await page.keyboard.up('x');
    await page.waitForTimeout(1500);
  }
  const script = path.join(dir, 'taps.txt');
  const trace = path.join(dir, 'taps.jsonl');
  fs.writeFileSync(script, (await page.evaluate(() => Module.qoltRecording())).replace(/[^\n]*$/, ''));
  const run = spawnSync(nativeBinary, ['--headless', '--script', script, '--trace', trace], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the replay failed: ${run.stderr}`);
  const rows = fs.readFileSync(trace, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const downs = fs.readFileSync(script, 'utf8').split('\n').filter((l) => l.includes('button b down')).map((l) => Number(l.split(' ')[0]));
  let jumped = 0, missed = 0;
  for (const t of downs) {
    const after = rows.filter((r) => r.t >= t && r.t <= t + 1);
    // Not standing in play: in the air, caught, or between world updates (a banner, game over).
    if (!after.length || after[0].player_y !== 153 || after[0].world_frozen || after[0].t > t + 0.1) continue;
    if (after.some((r) => r.player_y < 153)) ++jumped;
    else { ++missed; if (process.env.QOLT_TAPS_DEBUG) console.log("missed at", t, JSON.stringify(after.slice(0, 3).map((r) => [r.t, r.player_x, r.player_y, r.lives, r.jump_step]))); }
  }
  console.log(`${downs.length} taps of 20 to 150 ms; of the ${jumped + missed} made standing in play, ${jumped} started a jump`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
