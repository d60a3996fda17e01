// The page's fonts: Amiri cut down to the characters it can show, and every
// character it can show still drawn with Amiri, as the full font draws it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { buildPage, BUILD_NUMBER, FONT_RANGES } from '../../page/build.mjs';
import { digits } from '../../page/src/calendar.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { LANGUAGES, allTexts } from '../../page/src/i18n.mjs';
import { mappedCodePoints } from './fontfile.mjs';
import { ROOT, setup, openPage } from './harness.mjs';

const AMIRI = process.env.TOVIRA_FONT_DIR || '/usr/share/fonts/opentype/fonts-hosny-amiri';
const FULL = { 400: 'Amiri-Regular.ttf', 700: 'Amiri-Bold.ttf' };

// The fonts in the page, by weight.
function pageFonts(html) {
  const fonts = {};
  for (const m of html.matchAll(/\["Amiri", (\d+), "([A-Za-z0-9+/]+=*)"\]/g)) fonts[m[1]] = Buffer.from(m[2], 'base64');
  return fonts;
}

const html = buildPage(BUILD_NUMBER);
const fonts = pageFonts(html);
const hex = (c) => 'U+' + c.toString(16).toUpperCase().padStart(4, '0');

function inRanges(c) {
  return FONT_RANGES.some((r) => {
    const [a, b] = r.slice(2).split('-').map((x) => parseInt(x, 16));
    return c >= a && c <= (b === undefined ? a : b);
  });
}

// Every character in the page's sources (texts, styles, scripts and their
// comments: more than the page shows, never less), and the Arabic-Indic
// digits that the page makes from Western ones.
function sourceCharacters() {
  const dir = path.join(ROOT, 'page', 'src');
  const where = new Map();
  for (const name of fs.readdirSync(dir)) {
    for (const ch of fs.readFileSync(path.join(dir, name), 'utf8')) {
      const c = ch.codePointAt(0);
      if (c >= 0x20 && !where.has(c)) where.set(c, name);
    }
  }
  for (const ch of digits('0123456789', 'arab')) if (!where.has(ch.codePointAt(0))) where.set(ch.codePointAt(0), 'digits()');
  return where;
}

test('the page carries Amiri once in each weight it uses, as WOFF2', () => {
  assert.deepEqual(Object.keys(fonts).sort(), ['400', '700']);
  assert.equal((html.match(/"Amiri", \d+, "/g) || []).length, 2);
  for (const w of ['400', '700']) {
    assert.equal(fonts[w].subarray(0, 4).toString('latin1'), 'wOF2', w);
    // Far smaller than the full font.
    assert.ok(fonts[w].length < fs.statSync(path.join(AMIRI, FULL[w])).size / 4, w + ': ' + fonts[w].length + ' bytes');
  }
});

test('each font maps exactly the characters of its ranges that Amiri has', () => {
  for (const w of ['400', '700']) {
    const full = mappedCodePoints(fs.readFileSync(path.join(AMIRI, FULL[w])));
    const want = [...full].filter(inRanges).sort((a, b) => a - b);
    const got = [...mappedCodePoints(fonts[w])].sort((a, b) => a - b);
    assert.deepEqual(got.map(hex), want.map(hex), 'weight ' + w);
    // Amiri has glyphs outside the ranges (Persian digits, for one): the cut
    // really happened.
    assert.ok(full.has(0x06f0) && !got.includes(0x06f0));
  }
});

test('every character of the page\'s sources has a glyph in both weights', () => {
  const chars = sourceCharacters();
  // The sources hold the Arabic letters and digits, the Latin ones and the
  // punctuation the page writes; a wrong reading of them would show here.
  for (const c of '،؛؟ابتثجحخدذرزسشصضطظعغفقكلمنهوي٠١٢٣٤٥٦٧٨٩0123456789AZaz:+-()—…°±') {
    assert.ok(chars.has(c.codePointAt(0)), c + ' among the source characters');
  }
  for (const w of ['400', '700']) {
    const mapped = mappedCodePoints(fonts[w]);
    const missing = [...chars].filter(([c]) => c !== 0x20 && !mapped.has(c)).map(([c, file]) => hex(c) + ' ' + String.fromCodePoint(c) + ' (' + file + ')');
    assert.deepEqual(missing, [], 'weight ' + w + ' lacks these; widen FONT_RANGES in page/build.mjs');
    assert.ok(mapped.has(0x20));
  }
});

test('every label and a sample text of each language offered or prepared have a glyph in both weights', () => {
  const texts = allTexts();
  // The languages' own letters are among them.
  for (const c of 'ہےڈٹڑںھıİğşŽšćđœÉ\u2019') assert.ok(texts.some((t) => t.includes(c)), c);
  for (const code of ['en', 'fr', 'ur', 'tr', 'ms']) assert.ok(LANGUAGES[code] && LANGUAGES[code].sample.length > 40, code);
  for (const w of ['400', '700']) {
    const mapped = mappedCodePoints(fonts[w]);
    const missing = new Set();
    for (const t of texts) for (const ch of t) if (ch !== ' ' && !mapped.has(ch.codePointAt(0))) missing.add(hex(ch.codePointAt(0)) + ' ' + ch);
    assert.deepEqual([...missing], [], 'weight ' + w);
  }
});

let env;
before(async () => { env = await setup(); });
after(async () => { await env.close(); });

// Texts drawn twice, once with the full fonts of the Debian package and once
// with the page's cut ones: the pictures must be the same, joined forms,
// ligatures and marks included.
test('the cut fonts draw the page\'s texts exactly as the full fonts do', async () => {
  const dir = path.join(ROOT, 'page', 'src');
  const texts = new Set();
  // The Arabic texts of the sources: quoted in scripts and styles, between
  // tags in the document.
  const quoted = [/'([^'\n]*[\u0600-\u06ff][^'\n]*)'/g, /"([^"\n]*[\u0600-\u06ff][^"\n]*)"/g, />([^<\n]*[\u0600-\u06ff][^<\n]*)</g];
  for (const name of fs.readdirSync(dir)) {
    const text = fs.readFileSync(path.join(dir, name), 'utf8');
    for (const re of quoted) for (const m of text.matchAll(re)) texts.add(m[1].trim());
  }
  texts.add('٠١٢٣٤٥٦٧٨٩ 0123456789 12:34:56 ٢٣:٥٩');
  texts.add('أطفئ هاتفك ﷺ ﷲ «السلام» — 25%؟');
  assert.ok(texts.size > 100, String(texts.size));
  const face = (family, w, url) => '@font-face { font-family: "' + family + '"; font-weight: ' + w + '; src: url("' + url + '"); }';
  let css = '';
  for (const w of ['400', '700']) {
    css += face('Full', w, 'data:font/ttf;base64,' + fs.readFileSync(path.join(AMIRI, FULL[w])).toString('base64'));
    css += face('Cut', w, 'data:font/woff2;base64,' + fonts[w].toString('base64'));
  }
  const page = await env.context.newPage();
  await page.setContent('<!doctype html><html dir="rtl"><style>' + css + ' body { margin: 0; font-family: "Full"; } body.cut { font-family: "Cut"; }'
    + ' p { margin: 0; padding: 4px; font-size: 40px; white-space: nowrap; }</style><body></body></html>');
  const list = [...texts];
  await page.evaluate((list) => {
    for (const w of ['400', '700']) {
      list.forEach((t, i) => {
        const p = document.createElement('p');
        p.id = 't' + w + '-' + i;
        p.style.fontWeight = w;
        p.textContent = t;
        document.body.appendChild(p);
      });
    }
    return document.fonts.ready;
  }, list);
  const shots = {};
  for (const family of ['Full', 'Cut']) {
    await page.evaluate((cut) => { document.body.className = cut ? 'cut' : ''; return document.fonts.ready; }, family === 'Cut');
    const loaded = await page.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family + f.weight));
    assert.ok(loaded.includes(family + '400') && loaded.includes(family + '700'), loaded.join(','));
    // Some hundreds of lines at 40 px: on a busy machine the picture takes
    // longer than playwright's default 30 s.
    shots[family] = await page.screenshot({ fullPage: true, timeout: 180000 });
  }
  if (!shots.Full.equals(shots.Cut)) {
    // Name the texts that differ.
    const differ = [];
    for (const w of ['400', '700']) {
      for (let i = 0; i < list.length; i++) {
        const pair = [];
        for (const cut of [false, true]) {
          await page.evaluate((cut) => { document.body.className = cut ? 'cut' : ''; }, cut);
          pair.push(await page.locator('#t' + w + '-' + i).screenshot());
        }
        if (!pair[0].equals(pair[1])) differ.push(w + ': ' + list[i]);
      }
    }
    assert.fail('drawn differently with the cut fonts: ' + (differ.join(' | ') || 'the page as a whole'));
  }
  await page.close();
});

// Chromium's own word on the languages' samples, drawn in the page with its
// own fonts: Amiri only (Urdu's and Turkish letters fell back to another
// font before the ranges took them in).
test('each language\'s sample is drawn with Amiri alone', async () => {
  const page = await openPage(env, { time: Date.UTC(2026, 4, 15, 6), settings: defaultSettings() });
  await page.clock.runFor(1000);
  const codes = Object.keys(LANGUAGES);
  await page.evaluate(async (list) => {
    for (const [code, text] of list) {
      for (const w of ['400', '700']) {
        const p = document.createElement('p');
        p.id = 'sample-' + code + '-' + w;
        p.style.fontWeight = w;
        p.dir = 'auto';
        p.textContent = text;
        document.body.appendChild(p);
      }
    }
    // Chromium names the fonts of laid-out text only: laid out now, with
    // every face the samples ask for loaded, on a busy machine too.
    await document.fonts.ready;
    void document.body.offsetHeight;
  }, codes.map((c) => [c, LANGUAGES[c].sample + ' ' + Object.values(LANGUAGES[c].words).join(' ')]));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: 1 });
  const other = [];
  for (const c of codes) {
    for (const w of ['400', '700']) {
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#sample-' + c + '-' + w });
      const { fonts: used } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
      assert.ok(used.length > 0, c);
      for (const f of used) if (!(f.isCustomFont && f.familyName === 'Amiri')) other.push(c + ' ' + w + ': ' + f.familyName + ' (' + f.glyphCount + ')');
    }
  }
  assert.deepEqual(other, []);
  await page.close();
});

// Chromium's own word on which fonts drew each text of the display and of the
// settings screen: Amiri only, never a fallback.
test('the display and its settings are drawn with Amiri alone', async () => {
  const settings = { ...defaultSettings(), announcements: ['صلوا على النبي ﷺ — Wi-Fi: Masjid'] };
  const page = await openPage(env, { time: Date.UTC(2026, 4, 15, 6), settings });
  await page.clock.runFor(1000);
  await page.keyboard.press('F2');
  await page.clock.runFor(10);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: -1, pierce: true });
  const withText = [];
  (function walk(n) {
    if (n.nodeType === 1 && (n.children || []).some((k) => k.nodeType === 3 && k.nodeValue.trim() !== '')) withText.push(n);
    for (const k of [...(n.children || []), ...(n.shadowRoots || []), ...(n.contentDocument ? [n.contentDocument] : [])]) walk(k);
  })(root);
  const other = [];
  let drawn = 0;
  for (const n of withText) {
    if (['SCRIPT', 'STYLE', 'TITLE'].includes(n.nodeName)) continue;
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId: n.nodeId });
    if (fonts.length) drawn++;
    for (const f of fonts) {
      if (!(f.isCustomFont && f.familyName === 'Amiri')) other.push(n.nodeName + ' ' + JSON.stringify(n.attributes) + ': ' + f.familyName);
    }
  }
  assert.deepEqual(other, []);
  // The screen behind and the settings in front: dozens of texts were drawn.
  assert.ok(drawn > 60, String(drawn));
  await page.close();
});
