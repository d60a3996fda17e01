#!/usr/bin/env node
// What the page spends on a source from afar once the host has stored a new
// copy: reading its files and checking them whole (page/src/remote.mjs:
// readSource and mergeRemote, the settings' one check included), for the
// largest copy a mosque would publish: a spreadsheet of every settings key,
// ten years of timetable days and fifty announcements, and the same as one
// JSON document. Saving the settings and drawing the screen afterwards cost
// what a save from the settings form costs, and are not in these figures.
//
//   node bench/remote_apply_bench.mjs [--rounds N]
//
// Prints the bytes read and the median and the slowest of N rounds, in ms.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defaultSettings } from '../page/src/settings.mjs';
import { readSource, mergeRemote, tabsOf } from '../page/src/remote.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const template = (name) => fs.readFileSync(path.join(here, '..', 'docs', 'template', name), 'utf8');

let rounds = 20;
for (let i = 2; i < process.argv.length; i++) {
  if (process.argv[i] === '--rounds') rounds = Number(process.argv[++i]);
  else throw new Error('unknown argument ' + process.argv[i]);
}
if (!(rounds > 0)) throw new Error('--rounds takes a positive number');

const two = (n) => String(n).padStart(2, '0');
const day0 = Date.UTC(2027, 0, 1);
const days = {};
const lines = ['date,fajr,sunrise,dhuhr,asr,maghrib,isha,fajr_iqama,dhuhr_iqama,asr_iqama,maghrib_iqama,isha_iqama'];
for (let i = 0; i < 3650; i++) {
  const d = new Date(day0 + i * 86400000);
  const iso = d.getUTCFullYear() + '-' + two(d.getUTCMonth() + 1) + '-' + two(d.getUTCDate());
  const m = i % 20;
  const t = { fajr: '05:' + two(m), sunrise: '06:' + two(20 + m), dhuhr: '12:' + two(m), asr: '15:' + two(m), maghrib: '17:' + two(30 + m), isha: '19:' + two(m) };
  const q = { fajr: '05:' + two(30 + m), dhuhr: '12:' + two(30 + m), asr: '15:' + two(30 + m), maghrib: '17:' + two(35 + m), isha: '19:' + two(30 + m) };
  days[iso] = { ...t, iqama: q };
  lines.push([iso, t.fajr, t.sunrise, t.dhuhr, t.asr, t.maghrib, t.isha, q.fajr, q.dhuhr, q.asr, q.maghrib, q.isha].join(','));
}
const news = Array.from({ length: 50 }, (_, i) => ({ text: 'إعلان رقم ' + i + ' عن درس بعد صلاة العشاء في المسجد', from: '2027-01-01', to: '2027-12-31', roles: ['main', 'women'] }));
const newsCsv = ['text,from,to,roles'].concat(news.map((a) => a.text + ',' + a.from + ',' + a.to + ',' + a.roles.join(' '))).join('\r\n');
const settingsCsv = template('settings.csv');

const sheet = { ...defaultSettings(), remoteKind: 'sheet', remoteUrls: ['https://a.example/s', 'https://a.example/t', 'https://a.example/a'] };
const sheetTexts = [settingsCsv, lines.join('\r\n'), newsCsv];
const json = { ...defaultSettings(), remoteKind: 'json', remoteUrls: ['https://a.example/m.json', '', ''], remoteMosque: 'm1' };
const doc = JSON.stringify({
  mosque: 'm1', serial: 2, issued: '2027-01-01T00:00:00Z', timetable: days, announcements: news,
  settings: { iqama: { fajr: { minutes: 20 }, isha: { mode: 'fixed', time: '20:00' } }, jumuah: { quietMinutes: 50 } },
});

function measure(label, s, texts) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const t0 = process.hrtime.bigint();
    mergeRemote(s, readSource(s, tabsOf(s), texts, { now: Date.UTC(2027, 0, 2), floor: 1 }));
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t), 0);
  console.log(label + ': ' + bytes + ' bytes, median ' + times[Math.floor(times.length / 2)].toFixed(1) + ' ms, slowest ' + times[times.length - 1].toFixed(1) + ' ms (' + rounds + ' rounds)');
}

measure('sheet (three tabs, 3650 days, 50 announcements)', sheet, sheetTexts);
measure('json document (3650 days, 50 announcements)', json, [doc]);
