#!/usr/bin/env node
// The three shipped sounds of the display, made here so that every byte is
// ours to ship: short neutral tones (one steady pitch, soft onset and
// release; no bell, no melody), encoded to AAC in an MPEG-4 container with
// Debian's ffmpeg. They mark the adhan time and the iqama where the mosque
// has not loaded its own recordings in the settings.
//
//   node page/make-audio.mjs [OUTDIR]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const RATE = 22050;
const FADE_S = 0.08;

// One pulse: a sine with raised-cosine onset and release, steady between.
function pulse(buf, freq, start, dur) {
  const s0 = Math.floor(start * RATE);
  const n = Math.floor(dur * RATE);
  const fade = Math.floor(FADE_S * RATE);
  for (let i = 0; i < n && s0 + i < buf.length; i++) {
    const edge = Math.min(i, n - 1 - i);
    const env = edge >= fade ? 1 : 0.5 - 0.5 * Math.cos(Math.PI * edge / fade);
    buf[s0 + i] += env * Math.sin(2 * Math.PI * freq * i / RATE);
  }
}

// Pulses of one pitch: [start, length] in seconds.
function tone(seconds, freq, pulses) {
  const buf = new Float32Array(Math.ceil(seconds * RATE));
  for (const [start, dur] of pulses) pulse(buf, freq, start, dur);
  return wav(buf, 0.7);
}

function wav(buf, peak) {
  const pcm = Buffer.alloc(44 + buf.length * 2);
  pcm.write('RIFF', 0); pcm.writeUInt32LE(36 + buf.length * 2, 4); pcm.write('WAVE', 8);
  pcm.write('fmt ', 12); pcm.writeUInt32LE(16, 16); pcm.writeUInt16LE(1, 20); pcm.writeUInt16LE(1, 22);
  pcm.writeUInt32LE(RATE, 24); pcm.writeUInt32LE(RATE * 2, 28); pcm.writeUInt16LE(2, 32); pcm.writeUInt16LE(16, 34);
  pcm.write('data', 36); pcm.writeUInt32LE(buf.length * 2, 40);
  for (let i = 0; i < buf.length; i++) pcm.writeInt16LE(Math.round(buf[i] * peak * 32767), 44 + i * 2);
  return pcm;
}

// The adhan time: three calm pulses; the short choice: one; the iqama: two,
// lower, so that the two moments are told apart.
export const TONES = {
  'adhan.m4a': { freq: 660, pulses: [[0.2, 0.7], [1.2, 0.7], [2.2, 0.7]], seconds: 3.2 },
  'adhan_short.m4a': { freq: 660, pulses: [[0.2, 0.8]], seconds: 1.2 },
  'iqama_short.m4a': { freq: 495, pulses: [[0.2, 0.6], [1.1, 0.6]], seconds: 2 },
};

const SOUNDS = Object.fromEntries(Object.entries(TONES).map(([name, t]) => [name, () => tone(t.seconds, t.freq, t.pulses)]));

export function makeAudio(outDir) {
  fs.mkdirSync(outDir, { recursive: true });
  const results = [];
  for (const name of Object.keys(SOUNDS)) {
    const target = path.join(outDir, name);
    const tmpWav = path.join(os.tmpdir(), 'tovira-' + process.pid + '-' + name + '.wav');
    fs.writeFileSync(tmpWav, SOUNDS[name]());
    try {
      execFileSync('ffmpeg', ['-nostdin', '-y', '-loglevel', 'error', '-i', tmpWav, '-c:a', 'aac', '-b:a', '64k',
        '-movflags', '+faststart', '-f', 'mp4', target + '.tmp'], { stdio: ['ignore', 'inherit', 'inherit'] });
    } catch (e) {
      throw new Error('ffmpeg could not encode ' + name + ' (is Debian\'s ffmpeg installed?)');
    } finally {
      fs.rmSync(tmpWav, { force: true });
    }
    fs.renameSync(target + '.tmp', target);
    results.push({ name, bytes: fs.statSync(target).size, origin: 'tone' });
  }
  return results;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = path.resolve(process.argv[2] || path.join(here, '..', 'build', 'page'));
  for (const r of makeAudio(out)) console.log(r.name + ': ' + r.bytes + ' bytes (' + r.origin + ')');
}
