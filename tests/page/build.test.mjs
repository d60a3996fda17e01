// The built page: what the host needs of it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildPage, BUILD_NUMBER } from '../../page/build.mjs';

const html = buildPage(BUILD_NUMBER);

test('one document of at least 1 MiB, ending with </html>', () => {
  // Hosts install a downloaded page of at least 1 MiB only: the build fills
  // the page up to exactly that.
  assert.equal(Buffer.byteLength(html), 1024 * 1024);
  assert.ok(html.endsWith('</html>'));
  assert.ok(html.startsWith('<!doctype html>'));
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
