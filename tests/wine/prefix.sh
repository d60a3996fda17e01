#!/usr/bin/env bash
# Wine prefixes for the tests.
#   prefix.sh template DIR      build the template prefix in DIR (once; kept while this script is unchanged)
#   prefix.sh copy TEMPLATE DIR a fresh copy of the template in DIR
# A prefix takes several seconds to boot and about 700 MB, so every run boots
# one template and each test works in a copy of its own.
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")" && pwd)

# The tests' own CA (tests/servers/make_certs.sh) goes into the template's
# ROOT store when the Windows test build has made the tool that adds it; a
# template built without it (make run before any test build) is still fine
# and is rebuilt once the tool exists, since the CA is part of the stamp.
repo=$(cd "$here/../.." && pwd)
ca_tool=${TOVIRA_TRUST_CA_TOOL:-$repo/build/windows-test/bin/tovira-trust-ca.exe}
ca_pem=
with_test_ca() {
  [ -f "$ca_tool" ] || return 0
  "$repo/tests/servers/make_certs.sh" "${TOVIRA_TEST_CA_DIR:-$repo/build/test-ca}"
  ca_pem=$(realpath -m "${TOVIRA_TEST_CA_DIR:-$repo/build/test-ca}/ca.pem")
}

# Wine's own version is part of the stamp: a newer Wine updates a prefix's
# system files in place on its first start, which the copies' shared files
# (below) must never see.
stamp_of() {
  { sha256sum "$here/prefix.sh" "$here/prefix.reg" ${ca_pem:+"$ca_pem"}; wine --version 2>/dev/null || true; } |
    sha256sum | cut -c1-16
}

# A copy for one test. The system's program files (about 700 MB) are never
# written once the template is made, so the copy shares them by hard links,
# which cost nothing on a small machine; every other file is copied, the
# registry files above all, which wineserver rewrites in place.
copy_prefix() {
  local from to
  from=$(realpath -m "$1") to=$(realpath -m "$2")
  rm -rf "$to"
  mkdir -p "$(dirname "$to")"
  cp -al "$from" "$to"
  (cd "$from" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
      -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' -o -iname '*.nls' -o -iname '*.ax' \
      -o -iname '*.ds' -o -iname '*.dll16' -o -iname '*.exe16' -o -iname '*.mod' -o -iname '*.vxd' \) -print0 |
    xargs -0 -r cp -p --remove-destination --parents -t "$to")
}

make_template() {
  local dir stamp
  dir=$(realpath -m "$1")
  with_test_ca
  stamp=$(stamp_of)
  if [ -f "$dir/.tovira-stamp" ] && [ "$(cat "$dir/.tovira-stamp")" = "$stamp" ]; then return 0; fi
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  export WINEPREFIX=$dir
  # No display is needed to boot; keep wine from looking for one.
  env -u DISPLAY wineboot -i >/dev/null 2>&1
  wineserver -w
  env -u DISPLAY wine reg import "$here/prefix.reg" >/dev/null 2>&1
  env -u DISPLAY wine winecfg /v win10 >/dev/null 2>&1
  wineserver -w
  if [ -n "$ca_pem" ]; then
    env -u DISPLAY wine "$ca_tool" "Z:${ca_pem//\//\\}" </dev/null >/dev/null
    wineserver -w
  fi
  # The shell folders are links into $HOME: make them real, so that no test
  # ever writes into the home folder.
  local user_dir
  for user_dir in "$dir"/drive_c/users/*; do
    [ -d "$user_dir" ] || continue
    local f
    for f in "$user_dir"/*; do
      if [ -L "$f" ]; then rm -f "$f"; mkdir -p "$f"; fi
    done
  done
  echo "$stamp" > "$dir/.tovira-stamp"
}

case "${1:-}" in
  template)
    # On a busy machine a Wine program now and then fails to start at all;
    # the template is the test bed's, so making it is tried again and said.
    for attempt in 1 2 3; do
      # A process of its own: errexit holds inside it, as it would not in a
      # subshell that is an if's condition.
      if "$0" template-once "$2"; then exit 0; fi
      echo "prefix.sh: making the template prefix failed (attempt $attempt of 3)" >&2
      WINEPREFIX=$(realpath -m "$2") wineserver -k >/dev/null 2>&1 || true
    done
    exit 1 ;;
  template-once) make_template "$2" ;;
  copy) copy_prefix "$2" "$3" ;;
  *) echo "usage: $0 template DIR | copy TEMPLATE DIR" >&2; exit 2 ;;
esac
