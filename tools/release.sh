#!/usr/bin/env bash
# Builds the Tovira.exe that is published: configured afresh (the release
# preset), reproducible, signed when a certificate is given (tools/sign.sh
# names the variables), and prints the SHA-256 that anyone who builds the
# same commit with the same Debian packages gets too.
#
#   release.sh [BUILD_DIR [OUT]]    defaults: build/release, dist/Tovira.exe
#
# SOURCE_DATE_EPOCH is the commit's time unless it is set already, for every
# tool that would otherwise write the clock into what it makes (the compiler's
# __DATE__ and __TIME__); the linker writes no time at all. OUT exists only
# after a run that succeeded: a failed or refused signature leaves none.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
out=${2:-dist/Tovira.exe}

say() { printf 'release: %s\n' "$*"; }

# Whatever stood at OUT is not this release. A certificate that cannot be
# used stops the release before it is built.
rm -f "$out"
status=0
tools/sign.sh --check || status=$?
case $status in
  0) signing=yes ;;
  1) signing=no ;;
  *) say "no release built: the certificate named for signing cannot be used" >&2; exit 2 ;;
esac

if [ -z "${SOURCE_DATE_EPOCH-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD 2>/dev/null); then
    say "not a git checkout: set SOURCE_DATE_EPOCH to the release commit's time (git log -1 --format=%ct)" >&2
    exit 2
  fi
fi
export SOURCE_DATE_EPOCH
commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo "(no git)")
if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
  say "warning: the work tree has uncommitted changes; this build is not commit $commit's"
fi

rm -rf "$build"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target Tovira
built=$build/bin/Tovira.exe

# The Authenticode digest covers everything but the signature, so a signed
# copy shows the unsigned build's digest ("Current message digest" in
# `osslsigncode verify`): the link between a download and this build.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
osslsigncode extract-data -h sha256 -in "$built" -out "$work/data.der" >/dev/null
digest=$(openssl asn1parse -inform DER -in "$work/data.der" | sed -n 's/.*OCTET STRING *\[HEX DUMP\]://p' | tail -n 1)
[ ${#digest} -eq 64 ] || { say "could not read the Authenticode digest of $built" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
if [ "$signing" = yes ]; then
  tools/sign.sh "$built" "$out"
else
  cp "$built" "$out.tmp"
  mv -f "$out.tmp" "$out"
fi

sha() { sha256sum "$1" | cut -d' ' -f1; }
echo
say "commit $commit, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
say "built with $(dpkg-query -W -f='${Package} ${Version}, ' g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  mingw-w64-x86-64-dev libz-mingw-w64-dev 2>/dev/null | sed 's/, $//')"
say "unsigned build:       SHA-256 $(sha "$built")"
say "Authenticode digest:  $digest"
if [ "$signing" = yes ]; then
  signer=$(osslsigncode verify -in "$out" 2>/dev/null | sed -n 's/^[[:space:]]*Subject: //p' | head -n 1 || true)
  say "$out is signed by ${signer:-?}: SHA-256 $(sha "$out")"
else
  say "$out is NOT signed (no certificate given: see \"Releasing\" in README.md): SHA-256 $(sha "$out")"
fi
