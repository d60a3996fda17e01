#!/usr/bin/env node
// The README's pictures of the display: docs/page.png (1920x1080) and one
// picture per screen size the layout is measured at (tests/page/layout.test.mjs),
// each scaled to 960 pixels wide by Debian's ffmpeg, plus the same screen in
// its English turn. Run: node tests/page/shoot-docs.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { setup, openPage, ROOT } from './harness.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { TURN_SECONDS } from '../../page/src/i18n.mjs';

const DOCS = path.join(ROOT, 'docs');
const d = defaultSettings();
const settings = {
  ...d, language2: 'en', location: { ...d.location, name: 'مسجد النور — مكة المكرمة' },
  announcements: [{ text: 'درس في تفسير سورة الكهف بعد صلاة العشاء', from: '', to: '' }],
  jumuah: { ...d.jumuah, count: 2 },
};
// A Thursday morning in Makkah, 09:41:05 (UTC+3).
const T = Date.UTC(2026, 4, 14, 6, 41, 5);

function scaled(png, out) {
  const tmp = out + '.tmp.png';
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-i', png, '-vf', 'scale=960:-1:flags=lanczos', tmp]);
  fs.renameSync(tmp, out);
}

const env = await setup();
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovira-docs-'));
try {
  const page = await openPage(env, { time: T, settings, desk: false });
  const shots = [
    ['page.png', 1920, 1080, false], ['page-1080x1920.png', 1080, 1920, false],
    ['page-1366x768.png', 1366, 768, false], ['page-3840x2160.png', 3840, 2160, false], ['page-english.png', 1920, 1080, true],
  ];
  for (const [name, w, h, english] of shots) {
    await page.setViewportSize({ width: w, height: h });
    await page.clock.runFor(1000);
    if (english) await page.clock.runFor(TURN_SECONDS * 1000);
    const png = path.join(dir, name);
    await page.screenshot({ path: png });
    scaled(png, path.join(DOCS, name));
    console.log('docs/' + name + ' (' + w + 'x' + h + (english ? ', English turn' : '') + ')');
    // On to the same second of the next round of both turns.
    await page.clock.runFor(2 * TURN_SECONDS * 1000 - 1000 - (english ? TURN_SECONDS * 1000 : 0));
  }
  await page.close();
} finally {
  await env.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
