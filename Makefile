# Everyday commands. `make` builds, `make test` runs every test under the
# sanitizers, `make play` starts the game. Each installs what it needs first.
.PHONY: all deps build test play bench board soak soak-store fuzz web web-serve web-screenshots clean

all: build

deps:
	@scripts/install-deps

build: deps
	@test -f build/build.ninja || cmake --preset default
	cmake --build --preset default

# The web build's tests load build/web/ in Chromium: it is made first.
test: deps web
	@test -f build/test/build.ninja || cmake --preset test
	cmake --build --preset test
	ctest --preset test

play: build
	scripts/play

# The web build into build/web/ (the native build first: it bakes the
# assets and makes the tool that writes the atlas for the page).
web: build
	@scripts/install-deps --web
	@test -f build/wasm/build.ninja || cmake --preset web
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
# what a handful of hostile sockets does to its front. Then the web
# build's: bytes, and the first frame beside a bare WebGL page.
# BENCH_ARGS: more options of qwel-bench, e.g. "--runs 10 --sim-reference OLD/qwel-sim".
BENCH_ARGS ?=
bench: build web
	build/bin/qwel-bench $(BENCH_ARGS)
	build/bin/qwel-board-bench
	build/bin/qwel-board-front-bench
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
	build/bin/qwel-soak --games 10000 --potions 100000

# The record store under 10,000 SIGKILLs at random instants of its saves:
# fails on a torn or lowered record, a stale temporary or a failed save.
# Bounded: each writer must save within 20 s, and the whole run within 30 min.
soak-store: build
	QWEL_KILL_ROUNDS=10000 timeout 1800 build/bin/qwel_store_kill_tests

# Runs every fuzz harness (tests/fuzz/) for FUZZ_SECONDS each (600), FUZZ_JOBS
# at a time (4), with libFuzzer under the sanitizers; what they find is kept
# in tests/fuzz/found/<harness>/, where `make test` runs it again.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4
fuzz:
	@scripts/install-deps --fuzz
	@test -f build/fuzz/build.ninja || cmake --preset fuzz
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz $(FUZZ_ONLY)

clean:
	rm -rf build
