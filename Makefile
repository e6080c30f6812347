# Everyday commands. `make` builds, `make test` runs every test under the
# sanitizers, `make play` starts the game. Each installs what it needs first.
.PHONY: all deps build test play clean

all: build

deps:
	@scripts/install-deps

build: deps
	@test -f build/build.ninja || cmake --preset default
	cmake --build --preset default

test: deps
	@test -f build/test/build.ninja || cmake --preset test
	cmake --build --preset test
	ctest --preset test

play: build
	build/bin/qwel-sim --help >/dev/null && scripts/play

clean:
	rm -rf build
