#!/usr/bin/env bash
# Page builds are installed by Tovira only with a valid signature by the
# product's key (ECDSA P-256 over SHA-256). This tool makes the key pair and
# signs a build; it needs openssl.
#
#   tools/sign_page.sh key KEYFILE        makes a new private key in KEYFILE (PEM; keep it
#                                         secret, never commit it) and prints its public key
#   tools/sign_page.sh public KEYFILE     prints the public key of KEYFILE: the value of the
#                                         TOVIRA_PAGE_KEY setting ("04" and 128 hex digits)
#   tools/sign_page.sh sign KEYFILE PAGE  writes the detached signature PAGE.sig (DER), to be
#                                         served beside the page as app/index.html.sig
set -euo pipefail

usage() { sed -n '6,11p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

public_key() {
  # The SubjectPublicKeyInfo of a P-256 key is 91 bytes and ends in the
  # uncompressed point: 04, X, Y.
  local der
  der=$(openssl pkey -in "$1" -pubout -outform DER | od -An -v -tx1 | tr -d ' \n')
  if [ ${#der} -ne 182 ] || [ "${der:52:2}" != "04" ]; then
    echo "sign_page.sh: $1 is not a P-256 key" >&2
    exit 1
  fi
  echo "${der:52}"
}

case "${1:-}" in
  key)
    [ $# -eq 2 ] || usage
    if [ -e "$2" ]; then echo "sign_page.sh: $2 exists; not overwritten" >&2; exit 1; fi
    (umask 077 && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$2" 2>/dev/null)
    public_key "$2"
    ;;
  public)
    [ $# -eq 2 ] || usage
    public_key "$2"
    ;;
  sign)
    [ $# -eq 3 ] || usage
    [ -f "$3" ] || { echo "sign_page.sh: no page $3" >&2; exit 1; }
    public_key "$2" >/dev/null
    openssl dgst -sha256 -sign "$2" -out "$3.sig.tmp" "$3"
    mv -f "$3.sig.tmp" "$3.sig"
    ;;
  *) usage ;;
esac
