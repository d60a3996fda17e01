// The built page: what the host needs of it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildPage, BUILD_NUMBER, MIN_SIZE } from '../../page/build.mjs';

const html = buildPage(BUILD_NUMBER);

test('one document, ending with </html>, carried without filler', () => {
  assert.ok(html.endsWith('</html>'));
  assert.ok(html.startsWith('<!doctype html>'));
  assert.doesNotMatch(html, /filler/);
  assert.ok(Buffer.byteLength(html) < 512 * 1024, Buffer.byteLength(html) + ' bytes');
});

test('the page for the update site: the same page, filled to the least size a host installs', () => {
  // Hosts install a downloaded page of at least 1 MiB only.
  assert.equal(MIN_SIZE, 1048576);
  const published = buildPage(BUILD_NUMBER, { update: true });
  assert.equal(Buffer.byteLength(published), MIN_SIZE);
  assert.ok(published.endsWith('-->\n</html>'));
  // Nothing but the comment before </html> is added.
  const cut = published.lastIndexOf('<!-- filler');
  assert.equal(published.slice(0, cut) + '</html>', html);
});

test('the build marker as the host reads it', () => {
  const m = /BUILD_N = (\d+)/.exec(html);
  assert.equal(m[1], String(BUILD_NUMBER));
  assert.ok(html.includes('var BUILD_N = ' + BUILD_NUMBER + ';'));
  assert.ok(buildPage(123).includes('var BUILD_N = 123;'));
});

test('self-contained: fonts inline, no external scripts, styles or fonts', () => {
  // The two Amiri weights, as bytes given to FontFace (glyphs.test.mjs looks
  // into them).
  assert.equal((html.match(/\["Amiri", (400|700), "[A-Za-z0-9+/]+=*"\]/g) || []).length, 2);
  assert.doesNotMatch(html, /@font-face|url\(/);
  assert.doesNotMatch(html, /<script[^>]+src=/i);
  assert.doesNotMatch(html, /<link[^>]+stylesheet/i);
  assert.doesNotMatch(html, /https?:\/\//);
  assert.doesNotMatch(html, /^\s*(import|export)\s/m);
  assert.ok(html.includes('dir="rtl"') && html.includes('lang="ar"'));
});

test('the page the executable carries is this build of page/', async () => {
  // webapp/index.html is what gets packed into Tovira.exe; it must not drift
  // from its sources. After changing page/, run:
  //   node page/build.mjs --no-audio --out webapp
  const { readFileSync } = await import('node:fs');
  const carried = readFileSync(new URL('../../webapp/index.html', import.meta.url), 'utf8');
  assert.ok(carried === html, 'webapp/index.html is stale: rebuild it with node page/build.mjs --no-audio --out webapp');
});
