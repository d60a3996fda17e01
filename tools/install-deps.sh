#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# it asks apt only for what is missing, so a warm machine pays almost nothing.
set -euo pipefail

native=(cmake ninja-build g++ make zlib1g-dev googletest libgtest-dev libbenchmark-dev
        nlohmann-json3-dev unicode-data clang libclang-rt-14-dev python3 nodejs zip openssl)
windows=(g++-mingw-w64-x86-64-posix mingw-w64 mingw-w64-tools libz-mingw-w64-dev binutils-mingw-w64-x86-64
         fonts-hosny-amiri)
wine=(wine wine64 xvfb x11-utils xauth imagemagick xdotool fonts-dejavu-core
      tesseract-ocr tesseract-ocr-ara tesseract-ocr-eng chrony openssl osslsigncode)
# Signing the release, and its tests' other day (libfaketime).
release=(osslsigncode openssl faketime)

want=("${native[@]}")
case "${1:-all}" in
  native) ;;
  all) want+=("${windows[@]}" "${wine[@]}" "${release[@]}") ;;
  *) echo "usage: $0 [native|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
