# make        builds dist/Tovira.exe (release settings)
# make release  builds dist/Tovira.exe as it is published: from a fresh build
#             folder, reproducibly, signed when TOVIRA_SIGN_* name a
#             certificate (README.md, "Releasing"); prints its SHA-256
# make run    builds it and runs it under Wine
#             (VIEW=chromium: with the real page, in Chromium as its web view)
# make test   runs every test layer (installs what it needs); what CI runs
# make test-full  make test and the heavy checks that guard no everyday
#             change: two clean release builds compared byte for byte, the
#             long kill rounds (CI does not run it)
# make bench  prints benchmark figures (BENCH_ROUNDS=N: N times the rounds)
# make sweep  prints the prayer times' figures over many places, methods,
#             rules and days (SWEEP_YEARS=2000,2026,2076 for more years)
# make fuzz   runs every fuzz target for FUZZ_SECONDS (default 300) each
.PHONY: all deps release run test test-full bench sweep fuzz clean

FUZZ_SECONDS ?= 300
# The timed benchmarks' rounds: 1 prints every figure in a few minutes; more
# narrows the spread.
BENCH_ROUNDS ?= 1

all: dist/Tovira.exe

deps:
	@tools/install-deps.sh all

dist/Tovira.exe: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows
	mkdir -p dist
	cp build/windows/bin/Tovira.exe dist/Tovira.exe

release: deps
	tools/release.sh

run: dist/Tovira.exe
	tools/run.sh dist/Tovira.exe $(VIEW)

test:
	tools/test.sh

test-full:
	tools/test.sh --full

bench: deps dist/Tovira.exe
	python3 bench/exe_size.py dist/Tovira.exe
	cmake --preset native-bench >/dev/null
	cmake --build --preset native-bench
	for b in build/native-bench/bench/*_bench; do echo "== $$b"; $$b; done
	cmake --preset windows-test >/dev/null
	cmake --build --preset windows-test
	tests/wine/prefix.sh template build/wine/template
	python3 bench/startup_wine.py $$((10 * $(BENCH_ROUNDS)))
	python3 bench/time_wine.py $$((200 * $(BENCH_ROUNDS)))
	python3 bench/remote_wine.py $$((20 * $(BENCH_ROUNDS)))
	tests/page/install.sh >/dev/null
	python3 bench/recovery_wine.py $$((2 * $(BENCH_ROUNDS)))
	python3 bench/guardian_wine.py $$((2 * $(BENCH_ROUNDS)))
	node bench/page_bench.mjs --loads $$((4 * $(BENCH_ROUNDS))) --runs $$((2 * $(BENCH_ROUNDS))) --rest 10
	node bench/remote_apply_bench.mjs --rounds $$((20 * $(BENCH_ROUNDS)))

sweep:
	tests/page/install.sh >/dev/null
	TZ=UTC node tests/page/sweep.mjs

fuzz: deps
	cmake --preset fuzz -DTOVIRA_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	cmake --build --preset fuzz
	ctest --preset fuzz -R _run --timeout $$(( $(FUZZ_SECONDS) + 120 ))

clean:
	rm -rf build dist
