#!/usr/bin/env bash
# Pages signed by openssl (through tools/sign_page.sh) for the tests of the
# program's own check: with the build folder's page key (KEYFILE) and with
# another key made here, which the program must refuse.
#   make_page_signatures.sh OUTDIR KEYFILE
set -euo pipefail
out=$1 key=$2
sign=$(cd "$(dirname "$0")/../.." && pwd)/tools/sign_page.sh
rm -rf "$out"
mkdir -p "$out"
for i in $(seq 1 16); do
  printf '<!doctype html><html><script>var BUILD_N = %d;</script></html>' "$i" > "$out/page$i.html"
  "$sign" sign "$key" "$out/page$i.html"
done
# As large as the real page, so that the digest runs over megabytes.
head -c 4500000 /dev/zero | tr '\0' 'x' > "$out/large.html"
"$sign" sign "$key" "$out/large.html"
: > "$out/empty.html"
"$sign" sign "$key" "$out/empty.html"
"$sign" key "$out/other-key.pem" > /dev/null
cp "$out/page1.html" "$out/other.html"
"$sign" sign "$out/other-key.pem" "$out/other.html"
touch "$out/stamp"
