#!/bin/sh
# Installs what the page's tests and the Chromium stand-in web view need:
# Debian's Chromium and its helpers from apt; from npm (package-lock.json)
# playwright-core, and the oracles the page is checked against: adhan,
# praytime and astronomy-engine for the prayer times, moment-hijri and
# hijri-converter for the Hijri calendar (page/make-hijri-table.mjs also reads
# moment-hijri). None of them reaches the page.
# Debian 12, as root or with sudo.
#   apt: chromium (driven by playwright-core; no browser is ever downloaded),
#        fonts-hosny-amiri (the page's fonts), fonttools and python3-brotli
#        (pyftsubset cuts the fonts down and writes them as WOFF2), ffmpeg
#        (AAC encoder for the sounds), nodejs and npm when node is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

need=""
[ -x /usr/bin/chromium ] || need="$need chromium"
[ -f /usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf ] || need="$need fonts-hosny-amiri"
# pyftsubset runs on Debian's python3, which must also have brotli for WOFF2.
{ command -v pyftsubset >/dev/null 2>&1 && /usr/bin/python3 -c 'import brotli' 2>/dev/null; } || need="$need fonttools python3-brotli"
command -v ffmpeg >/dev/null 2>&1 || need="$need ffmpeg"
command -v node >/dev/null 2>&1 || need="$need nodejs"
command -v npm >/dev/null 2>&1 || need="$need npm"
if [ -n "$need" ]; then
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need
fi

cd "$here"
# npm ci starts node_modules afresh every time, and without a network it
# spends minutes retrying before it falls back on its cache: the packages are
# installed again only when the lock file has changed since they were.
stamp=node_modules/.tovira-installed-from
lock_sum=$(sha256sum package-lock.json 2>/dev/null | cut -d' ' -f1 || true)
if [ -n "$lock_sum" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$lock_sum" ]; then
  exit 0
fi
if [ -f package-lock.json ]; then
  npm ci --no-audit --no-fund
else
  npm install --no-audit --no-fund
fi
if [ -n "$lock_sum" ]; then
  echo "$lock_sum" > "$stamp.tmp"
  mv -f "$stamp.tmp" "$stamp"
fi
