# Everyday commands. `make` builds the game and its tools, `make check` runs
# the quick tests and `make test` every test under the sanitizers, `make play`
# starts the game. Each installs what it needs first.
.PHONY: all deps build test check play bench board soak soak-store fuzz web web-serve web-screenshots format \
  format-check clean

all: build

deps:
	@scripts/install-deps

# A tree is configured from its preset when it has not been, or when the
# presets changed since it was (so a changed setting reaches old trees too).
.PHONY: web-deps fuzz-deps
web-deps:
	@scripts/install-deps --web
fuzz-deps:
	@scripts/install-deps --fuzz
build/build.ninja: CMakePresets.json | deps
	cmake --preset default
	@touch $@
build/test/build.ninja: CMakePresets.json | deps
	cmake --preset test
	@touch $@
build/wasm/build.ninja: CMakePresets.json | web-deps
	cmake --preset web
	@touch $@
# The fuzz tree is configured afresh when its instrumented libraries are
# rebuilt: pkg-config's answers are kept in the cache.
build/fuzz/libraries/.built-from: | fuzz-deps
	scripts/fuzz-libraries build/fuzz/libraries
build/fuzz/build.ninja: CMakePresets.json build/fuzz/libraries/.built-from | fuzz-deps
	rm -f build/fuzz/CMakeCache.txt
	cmake --preset fuzz
	@touch $@

# The game, qwel-sim, qwel-board and the asset tools, with link-time
# optimisation; the tests, fuzz drivers and benchmarks are left to the
# targets that run them.
build: deps build/build.ninja
	cmake --build --preset default

# TEST_JOBS: tests run at once (the preset's 8 unless given).
TEST_JOBS ?=
ctest_jobs = $(if $(TEST_JOBS),-j $(TEST_JOBS))

# The web build's tests load build/web/ in Chromium: it is made first.
test: deps web test-build
	ctest --preset test $(ctest_jobs)

# The quick tier: every test but the window, web and long ones (their
# labels), with no web build.
check: deps test-build
	ctest --preset check $(ctest_jobs)

.PHONY: test-build
test-build: deps build/test/build.ninja
	cmake --build --preset test

play: build
	scripts/play

# The web build into build/web/ (the native build first: it bakes the
# assets and makes the tool that writes the atlas for the page).
web: build web-deps build/wasm/build.ninja
	cmake --build --preset web

# Serves build/web/ on 127.0.0.1 (WEB_PORT, 8640) and prints the address.
WEB_PORT ?= 8640
web-serve: web
	@echo "QWEL: http://127.0.0.1:$(WEB_PORT)/"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

# The desktop front end's figures (start-up, CPU per frame, draw calls,
# allocations, input stamping, memory) from a real window; a private Xvfb
# when there is no display. Then the online board's: verified submissions
# per second and post latency on SQLite and on a private PostgreSQL, and
# what a handful of hostile sockets does to its front, and what posts cost
# it (sessions carried on, replays made to burn CPU). Then the web
# build's: bytes, and the first frame beside a bare WebGL page.
# BENCH_ARGS: more options of qwel-bench, e.g. "--runs 10 --sim-reference OLD/qwel-sim".
BENCH_ARGS ?=
bench: build web
	cmake --build --preset default --target qwel-bench qwel-board-bench qwel-board-front-bench
	build/bin/qwel-bench $(BENCH_ARGS)
	build/bin/qwel-board-bench
	build/bin/qwel-board-front-bench
	build/bin/qwel-board-cost-bench
	node bench/web/bench.js
	node bench/web/board_bench.js

# Screenshots of the web build in headless chromium, into docs/screenshots/web/.
web-screenshots: web
	scripts/web-screenshots

# The online board on SQLite in build/board-data/, on 127.0.0.1:8080, open
# to the page `make web-serve` serves
# (BOARD_LISTEN to change it); it prints its address.
BOARD_LISTEN ?= 127.0.0.1:8080
board: build
	build/bin/qwel-board --data-dir build/board-data --listen $(BOARD_LISTEN) --origin http://127.0.0.1:$(WEB_PORT)

# 10,000 lost games and 100,000 completed potions with the bots; fails when
# memory or the number of live tweens grows. Then the store's kill test.
soak: build soak-store
	cmake --build --preset default --target qwel-soak
	build/bin/qwel-soak --games 10000 --potions 100000

# The record store under 10,000 SIGKILLs at random instants of its saves:
# fails on a torn or lowered record, a stale temporary or a failed save.
# Bounded: each writer must save within 20 s, and the whole run within 30 min.
soak-store: build
	cmake --build --preset default --target qwel_store_kill_tests
	QWEL_KILL_ROUNDS=10000 timeout 1800 build/bin/qwel_store_kill_tests

# Runs every fuzz harness (tests/fuzz/) for FUZZ_SECONDS each (600), FUZZ_JOBS
# at a time (4), with libFuzzer under the sanitizers, over libpng and
# libvorbis built from Debian's sources with the same instrumentation
# (scripts/fuzz-libraries); what they find is kept in
# tests/fuzz/found/<harness>/, where `make test` runs it again.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4
fuzz: fuzz-deps
	scripts/fuzz-libraries build/fuzz/libraries
	$(MAKE) --no-print-directory build/fuzz/build.ninja
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz $(FUZZ_ONLY)

# Lays out the C++ sources as .clang-format says; format-check only lists
# the files it would change (and fails if there are any).
format:
	@scripts/install-deps --format
	scripts/format
format-check:
	@scripts/install-deps --format
	scripts/format --check

clean:
	rm -rf build
