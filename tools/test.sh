#!/usr/bin/env bash
# Runs every test layer: the portable logic natively (with sanitizers), then
# the Windows build under Wine: unit tests on the real target and Tovira.exe
# end to end on virtual displays. Installs what it needs first.
#
#   test.sh          what `make test` and CI run
#   test.sh --full   also the heavy checks that guard no everyday change
#                    (`make test-full`): the two clean release builds that
#                    must be the same bytes, and the long kill rounds
#
# Prints how long each stage took at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
full=no
case "${1:-}" in
  "") ;;
  --full) full=yes ;;
  *) echo "usage: $0 [--full]" >&2; exit 2 ;;
esac
jobs=$(nproc)
passed=0 failed=0
summary=$(mktemp)
times=$(mktemp)
trap 'rm -f "$summary" "$times"' EXIT

count() {  # adds one ctest run's closing line to the totals
  local line p t f
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$summary" | tail -1) || return 0
  t=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  f=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + t - f)); failed=$((failed + f))
}

stage_name="" stage_start=0
stage_end() {
  [ -n "$stage_name" ] && printf '%6d s  %s\n' $(( $(date +%s) - stage_start )) "$stage_name" >> "$times"
  stage_name=""
}
step() {
  stage_end
  stage_name=$*
  stage_start=$(date +%s)
  printf '\n== %s\n' "$*"
}
started=$(date +%s)

step "installing packages"
tools/install-deps.sh all
tests/page/install.sh

step "native build and unit tests"
cmake --preset native >/dev/null
cmake --build --preset native
status=0
ctest --preset native -j "$jobs" 2>&1 | tee "$summary" || status=1
count

step "fuzz targets: the seeds, then a short run each"
cmake --preset fuzz -DTOVIRA_FUZZ_SECONDS=10 >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j "$jobs" 2>&1 | tee "$summary" || status=1
count

step "the page: prayer times and the Hijri date against independent oracles, and the page in Chromium"
tests/page/run.sh 2>&1 | tee "$summary" || status=1
p=$(grep -E '^# pass [0-9]+' "$summary" | tail -1 | awk '{print $3}')
f=$(grep -E '^# fail [0-9]+' "$summary" | tail -1 | awk '{print $3}')
passed=$((passed + ${p:-0})); failed=$((failed + ${f:-1}))

step "Windows test build"
cmake --preset windows-test >/dev/null
cmake --build --preset windows-test

step "Wine: template prefix"
tests/wine/prefix.sh template build/wine/template
tests/wine/prefix.sh copy build/wine/template build/wine/unit
export TOVIRA_WINEPREFIX=$PWD/build/wine/unit WINEDEBUG=-all
# One warm server for every unit test; its streams must not hold our pipes.
WINEPREFIX=$TOVIRA_WINEPREFIX wineserver -p </dev/null >/dev/null 2>&1
WINEPREFIX=$TOVIRA_WINEPREFIX wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true

step "Windows unit tests and end-to-end tests under Wine"
# The end-to-end tests spend most of their time waiting for Wine, Chromium and
# the program's own timers, each for its condition: twice as many as the cores
# keep the cores busy (on two cores 373 s instead of 541 s).
wine_jobs=$((jobs * 2))
# The heavy checks (label "full") run only with --full; tests that read
# TOVIRA_TEST_FULL make their long rounds then.
if [ "$full" = yes ]; then
  export TOVIRA_TEST_FULL=1
  ctest --preset windows-test -j "$wine_jobs" 2>&1 | tee "$summary" || status=1
else
  ctest --preset windows-test -j "$wine_jobs" -LE '^full$' 2>&1 | tee "$summary" || status=1
fi
count
WINEPREFIX=$TOVIRA_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
stage_end

echo
echo "time per stage:"
cat "$times"
printf '%6d s  in all\n' $(( $(date +%s) - started ))
echo
echo "tests: $passed passed, $failed failed"
exit $status
