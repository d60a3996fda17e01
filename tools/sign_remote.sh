#!/usr/bin/env bash
# Remote documents (one JSON per mosque, published on a static HTTPS host)
# are taken by a screen set to "detached" or "embedded" only when signed by a
# key pinned on it (ECDSA P-256 over SHA-256 of the document's exact bytes).
# This tool makes the key pair and signs a document; it needs openssl and
# base64. The private key lives outside the repository (a CI secret), never
# in it.
#
#   tools/sign_remote.sh key KEYFILE            makes a new private key in KEYFILE (PEM; keep it
#                                               secret) and prints the public key to pin on the screens
#   tools/sign_remote.sh public KEYFILE         prints the public key of KEYFILE ("04" and 128 hex digits)
#   tools/sign_remote.sh detached KEYFILE DOC   writes DOC.sig (DER), to be published beside DOC
#   tools/sign_remote.sh embedded KEYFILE DOC OUT
#                                               writes OUT: {"payload":"<base64 of DOC>","signature":"<base64
#                                               of the DER signature>"}, to be published in DOC's place
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage() { sed -n '9,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

case "${1:-}" in
  key|public)
    [ $# -eq 2 ] || usage
    "$here/sign_page.sh" "$1" "$2"
    ;;
  detached)
    [ $# -eq 3 ] || usage
    "$here/sign_page.sh" sign "$2" "$3"
    ;;
  embedded)
    [ $# -eq 4 ] || usage
    [ -f "$3" ] || { echo "sign_remote.sh: no document $3" >&2; exit 1; }
    "$here/sign_page.sh" public "$2" >/dev/null
    payload=$(base64 -w0 < "$3")
    signature=$(openssl dgst -sha256 -sign "$2" "$3" | base64 -w0)
    printf '{"payload":"%s","signature":"%s"}\n' "$payload" "$signature" > "$4.tmp"
    mv -f "$4.tmp" "$4"
    ;;
  *) usage ;;
esac
