#!/usr/bin/env bash
# Signs a Windows executable with Authenticode (SHA-256) through Debian's
# osslsigncode, with the code-signing certificate the environment names:
#
#   TOVIRA_SIGN_PFX             a PKCS#12 file (.pfx or .p12): certificate, chain and key
#   TOVIRA_SIGN_CERT            or: the certificate (with its chain) in a PEM or DER file,
#   TOVIRA_SIGN_KEY                 and its private key in a file of its own
#   TOVIRA_SIGN_PASSWORD        the password of the PFX, or of the key file if it has one
#   TOVIRA_SIGN_TIMESTAMP_URL   optional: an RFC 3161 timestamp server, so that the
#                               signature stays valid after the certificate expires
#
#   sign.sh IN OUT     writes IN, signed, to OUT (through a temporary name:
#                      on any failure OUT is left as it was)
#   sign.sh --check    whether a usable certificate is named, proved by signing
#                      a scrap of text with it: exit 0 yes, 1 none is named,
#                      2 it cannot be used (the message says why)
#
# The password never reaches a command line or a child's environment: it is
# fed to osslsigncode on its standard input (-readpass -) by a shell builtin,
# and osslsigncode runs without a terminal so that it cannot stop to ask for
# one. Nothing here prints it.
set -euo pipefail

say() { printf 'sign: %s\n' "$*" >&2; }

password=${TOVIRA_SIGN_PASSWORD-}
has_password=${TOVIRA_SIGN_PASSWORD+yes}
unset TOVIRA_SIGN_PASSWORD

# The osslsigncode arguments naming the certificate go to `credentials`;
# status 1 when none is named, 2 (with a message) when it is named wrongly.
credentials=()
read_credentials() {
  local pfx=${TOVIRA_SIGN_PFX-} cert=${TOVIRA_SIGN_CERT-} key=${TOVIRA_SIGN_KEY-}
  if [ -n "$pfx" ] && { [ -n "$cert" ] || [ -n "$key" ]; }; then
    say "TOVIRA_SIGN_PFX and TOVIRA_SIGN_CERT/TOVIRA_SIGN_KEY are both set: name one certificate"
    return 2
  fi
  if [ -n "$pfx" ]; then
    [ -f "$pfx" ] || { say "TOVIRA_SIGN_PFX: no such file: $pfx"; return 2; }
    credentials=(-pkcs12 "$pfx")
    return 0
  fi
  if [ -n "$cert" ] || [ -n "$key" ]; then
    [ -n "$cert" ] || { say "TOVIRA_SIGN_KEY is set but TOVIRA_SIGN_CERT is not: both are needed"; return 2; }
    [ -n "$key" ] || { say "TOVIRA_SIGN_CERT is set but TOVIRA_SIGN_KEY is not: both are needed"; return 2; }
    [ -f "$cert" ] || { say "TOVIRA_SIGN_CERT: no such file: $cert"; return 2; }
    [ -f "$key" ] || { say "TOVIRA_SIGN_KEY: no such file: $key"; return 2; }
    credentials=(-certs "$cert" -key "$key")
    return 0
  fi
  return 1
}

# Runs osslsigncode sign IN OUT with the certificate and any further
# arguments; its words go to `output`.
output=
osslsign() {
  local in=$1 out=$2
  shift 2
  local args=(sign "${credentials[@]}" -h sha256 -n Tovira "$@")
  [ -n "$has_password" ] && args+=(-readpass -)
  output=$({ printf '%s' "$password" || true; } | setsid -w osslsigncode "${args[@]}" -in "$in" -out "$out" 2>&1) &&
    [ -s "$out" ]
}

# Why osslsigncode failed, in the words of the variables a person set.
reason() {
  if grep -qiE 'wrong password|bad decrypt|mac verify failure|pass ?phrase' <<<"$output"; then
    if [ -z "$has_password" ]; then
      echo "the certificate's key is protected by a password: set TOVIRA_SIGN_PASSWORD"
    elif [ -n "${TOVIRA_SIGN_PFX-}" ]; then
      echo "the password in TOVIRA_SIGN_PASSWORD does not open TOVIRA_SIGN_PFX (wrong password?)"
    else
      echo "the password in TOVIRA_SIGN_PASSWORD does not open TOVIRA_SIGN_KEY (wrong password?)"
    fi
  elif [ -n "${TOVIRA_SIGN_TIMESTAMP_URL-}" ] && grep -qiE 'timestamp|curl|connect|http' <<<"$output"; then
    echo "the timestamp server gave no timestamp: $TOVIRA_SIGN_TIMESTAMP_URL"
  else
    echo "osslsigncode could not sign with the certificate"
  fi
}

said() {
  say "osslsigncode said:"
  # Less OpenSSL's error queue and the prompts it wrote with no terminal to ask on.
  grep -vE '^[0-9A-F]{8,}:error:|^Enter PEM pass phrase:' <<<"$output" | sed 's/^/  /' >&2 || true
}

if [ "${1-}" = --check ] && [ $# -eq 1 ]; then
  status=0
  read_credentials || status=$?
  [ $status -eq 0 ] || exit $status
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  printf 'Write-Output Tovira\r\n' >"$work/scrap.ps1"
  if ! osslsign "$work/scrap.ps1" "$work/signed.ps1"; then
    say "the certificate cannot be used: $(reason)"
    said
    exit 2
  fi
  exit 0
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 IN OUT | $0 --check" >&2
  exit 2
fi
in=$1 out=$2
[ -f "$in" ] || { say "no such file: $in"; exit 2; }
status=0
read_credentials || status=$?
if [ $status -eq 1 ]; then
  say "no certificate given: set TOVIRA_SIGN_PFX, or TOVIRA_SIGN_CERT and TOVIRA_SIGN_KEY"
  exit 2
elif [ $status -ne 0 ]; then
  exit 2
fi

# osslsigncode writes only new files: it signs into a private folder beside
# OUT, and the finished file is renamed into place.
work=$(mktemp -d "$(dirname "$out")/.sign.XXXXXX")
trap 'rm -rf "$work"' EXIT
signed=$work/$(basename "$out")
timestamp=()
[ -n "${TOVIRA_SIGN_TIMESTAMP_URL-}" ] && timestamp=(-ts "$TOVIRA_SIGN_TIMESTAMP_URL")
if osslsign "$in" "$signed" "${timestamp[@]}"; then
  chmod --reference="$in" "$signed"
  mv -f "$signed" "$out"
  exit 0
fi
say "signing failed: $(reason); $out was not written"
said
exit 1
