#!/usr/bin/env node
// Builds the display as one self-contained HTML document: styles, scripts and
// fonts inline, so that the host can replace the page as a single file.
// Writes build/page/index.html (or the folder given with --out), plus the
// three audio files beside it unless --no-audio is given.
//
//   node page/build.mjs [--out DIR] [--build N] [--no-audio] [--update]
//
// --update builds the page as it is published for page updates: filled up to
// the least size a host installs. The page the executable carries is not
// filled: every start, reload and update of a screen would read the filler.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { makeAudio } from './make-audio.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');

export const BUILD_NUMBER = 102;
// The host installs a downloaded page only if it has at least this many
// bytes; the build fills a published page up to it (see pad()).
export const MIN_SIZE = 1024 * 1024;

// Fonts with Arabic glyphs, from Debian's fonts-hosny-amiri.
const FONT_DIR = process.env.TOVIRA_FONT_DIR || '/usr/share/fonts/opentype/fonts-hosny-amiri';
const FONTS = [
  { family: 'Amiri', weight: 400, file: 'Amiri-Regular.ttf' },
  { family: 'Amiri', weight: 700, file: 'Amiri-Bold.ttf' },
];

// The characters the page keeps glyphs for: everything its own texts use and
// what a mosque may type into its place name and announcements, in Arabic or
// Latin letters. Glyphs that the font's shaping reaches from these (joined
// forms, ligatures, marks) come along. tests/page/glyphs.test.mjs checks that
// every character of the page's sources is covered.
export const FONT_RANGES = [
  'U+0020-007E', // Latin letters, digits and punctuation
  'U+00A0-00FF', // no-break space, « » ° ± × ÷ and accented Latin letters
  'U+0100-017F', // Latin Extended-A: Turkish ı İ ğ ş, Bosnian č ć đ š ž, French œ, Malay and Indonesian names
  // Urdu's further letters (with Persian's پ چ ژ ک گ) and its full stop:
  // ٹ پ چ ڈ ڑ ژ ک گ ں ھ ۀ ہ ۂ ۃ ی ے ۓ ۔ ە
  'U+0679', 'U+067E', 'U+0686', 'U+0688', 'U+0691', 'U+0698', 'U+06A9', 'U+06AF', 'U+06BA', 'U+06BE', 'U+06C0-06C3', 'U+06CC', 'U+06D2-06D5',
  'U+060C', 'U+061B', 'U+061F', // Arabic comma, semicolon and question mark
  'U+0621-065F', // Arabic letters, tatweel and harakat
  'U+0660-066D', // Arabic-Indic digits, percent sign, decimal and thousands separators
  'U+0670-0671', // superscript alef, alef wasla
  'U+06D6-06ED', // Quranic annotation signs (the verses among the adhkar)
  'U+2000-206F', // dashes, quotation marks, ellipsis, zero-width joiners, direction marks
  'U+25CC', // dotted circle: the shaper's base for a mark typed on its own
  'U+FDF2', 'U+FDFA', // the ligatures Allah and sallallahu alayhi wa sallam
];

function parseArgs(argv) {
  const opts = { out: path.join(root, 'build', 'page'), build: BUILD_NUMBER, audio: true, update: false };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--out') opts.out = path.resolve(argv[++i]);
    else if (argv[i] === '--build') opts.build = Number(argv[++i]);
    else if (argv[i] === '--no-audio') opts.audio = false;
    else if (argv[i] === '--update') opts.update = true;
    else throw new Error('unknown argument ' + argv[i]);
  }
  if (!Number.isInteger(opts.build) || opts.build <= 0) throw new Error('the build number must be a positive integer');
  return opts;
}

// A small module joiner: each ES module of src/ becomes a function scope that
// returns its exports; imports become reads of those scopes.  Modules are
// emitted after everything they import.
function bundle(entry) {
  const order = [];
  const seen = new Set();
  const sources = new Map();
  const varName = (file) => '__m_' + path.basename(file, '.mjs').replace(/\W/g, '_');

  function visit(file) {
    if (seen.has(file)) return;
    seen.add(file);
    const text = fs.readFileSync(file, 'utf8');
    const imports = [];
    const body = text.replace(/^import\s*\{([^}]*)\}\s*from\s*'(\.\/[^']+)';\s*$/gm, (m, names, rel) => {
      const dep = path.resolve(path.dirname(file), rel);
      imports.push(dep);
      const list = names.split(',').map((s) => s.trim()).filter(Boolean)
        .map((s) => s.replace(/\s+as\s+/, ': '));
      return 'const { ' + list.join(', ') + ' } = ' + varName(dep) + ';';
    });
    if (/^\s*import\s/m.test(body)) throw new Error(file + ': only named imports of local modules are supported');
    for (const dep of imports) visit(dep);
    const exported = [];
    const stripped = body.replace(/^export\s+(function|const|let|class|async function)\s+([A-Za-z_$][\w$]*)/gm, (m, kind, name) => {
      exported.push(name);
      return kind + ' ' + name;
    });
    if (/^export\s/m.test(stripped)) throw new Error(file + ': unsupported export form');
    sources.set(file, { body: stripped, exported });
    order.push(file);
  }

  visit(entry);
  return order.map((file) => {
    const { body, exported } = sources.get(file);
    return '// ---- ' + path.basename(file) + '\nconst ' + varName(file) + ' = (function () {\n"use strict";\n'
      + body + '\nreturn { ' + exported.join(', ') + ' };\n})();\n';
  }).join('\n');
}

// One font cut down to FONT_RANGES as WOFF2, by fontTools' pyftsubset
// (Debian's fonttools; python3-brotli compresses the WOFF2). The default
// layout features are kept (the ones a browser applies to Arabic text), and
// the proportional digits the prayer cards ask for.
function subsetFont(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovira-font-'));
  const out = path.join(dir, 'font.woff2');
  try {
    execFileSync(process.env.TOVIRA_PYFTSUBSET || 'pyftsubset', [
      // pnum: the card times use Amiri's proportional digits to fit their cards.
      file, '--unicodes=' + FONT_RANGES.join(','), '--layout-features+=pnum', '--flavor=woff2', '--output-file=' + out,
    ], { stdio: ['ignore', 'ignore', 'pipe'] });
    return fs.readFileSync(out);
  } catch (e) {
    const why = e.code === 'ENOENT' ? 'pyftsubset not found (Debian: fonttools, python3-brotli)' : String(e.stderr || e.message).trim();
    throw new Error('cannot subset ' + file + ': ' + why);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Subsetting takes seconds; a process that builds the page twice does it once.
const subsets = new Map();

export function pageFonts() {
  return FONTS.map((f) => {
    const file = path.join(FONT_DIR, f.file);
    if (!subsets.has(file)) subsets.set(file, subsetFont(file));
    return { ...f, woff2: subsets.get(file) };
  });
}

// The fonts go to the document as bytes, through FontFace, before the body:
// Chromium decodes such a font at once, so the first layout already has it.
// (An @font-face of the style sheet loads only after the first layout, which
// is then done twice, the first time with a fallback font.)
function fontScript() {
  const list = pageFonts().map((f) => '  [' + JSON.stringify(f.family) + ', ' + f.weight + ', "' + f.woff2.toString('base64') + '"]');
  return `// The Amiri fonts (WOFF2; licence: fonts/amiri-OFL.txt beside this page).
(function () {
  var fonts = [
${list.join(',\n')}
  ];
  for (var i = 0; i < fonts.length; i++) {
    var data = fonts[i][2], bytes;
    if (Uint8Array.fromBase64) bytes = Uint8Array.fromBase64(data);
    else {
      var text = atob(data);
      bytes = new Uint8Array(text.length);
      for (var j = 0; j < text.length; j++) bytes[j] = text.charCodeAt(j);
    }
    document.fonts.add(new FontFace(fonts[i][0], bytes, { weight: String(fonts[i][1]), style: 'normal' }));
  }
})();`;
}

// The page is far below MIN_SIZE; for an update a comment before the end
// fills it up, so that a host accepts it. Of all the ways to fill a page, a
// comment costs least: nothing of it is styled, laid out or run.
function pad(html) {
  const missing = MIN_SIZE - Buffer.byteLength(html);
  if (missing <= 0) return html;
  const open = '<!-- filler: a page update must have at least ' + MIN_SIZE + ' bytes\n';
  const close = '\n-->\n';
  const fill = Math.max(0, missing - open.length - close.length);
  return html.replace(/<\/html>$/, () => open + ' '.repeat(fill) + close + '</html>');
}

// The page; with `update`, filled up to MIN_SIZE for the update site.
export function buildPage(buildNumber, { update = false } = {}) {
  const src = path.join(here, 'src');
  const template = fs.readFileSync(path.join(src, 'index.html'), 'utf8');
  const script = bundle(path.join(src, 'main.mjs'));
  if (/<\/script/i.test(script)) throw new Error('the script holds a closing script tag');
  const style = fs.readFileSync(path.join(src, 'style.css'), 'utf8');
  // Function replacers: the inserted texts may hold "$" sequences.
  const html = template
    .replace('/*FONTS*/', () => fontScript())
    .replace('/*STYLE*/', () => style)
    .replace('/*BUILD*/', () => String(buildNumber))
    .replace('/*SCRIPT*/', () => script)
    .replace(/\s*$/, '');
  if (!html.endsWith('</html>')) throw new Error('the page must end with </html>');
  if (!html.includes('var BUILD_N = ' + buildNumber + ';')) throw new Error('build marker missing');
  return update ? pad(html) : html;
}

function writeAtomically(file, data) {
  const tmp = file + '.tmp';
  fs.writeFileSync(tmp, data);
  fs.renameSync(tmp, file);
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  fs.mkdirSync(opts.out, { recursive: true });
  const html = buildPage(opts.build, { update: opts.update });
  writeAtomically(path.join(opts.out, 'index.html'), html);
  console.log('index.html: ' + Buffer.byteLength(html) + ' bytes, build ' + opts.build);
  if (opts.audio) {
    for (const r of makeAudio(opts.out)) console.log(r.name + ': ' + r.bytes + ' bytes (' + r.origin + ')');
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main();
  } catch (e) {
    console.error('build failed: ' + e.message);
    process.exit(1);
  }
}
