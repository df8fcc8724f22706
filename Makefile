# Set-up, build, run and test. Each target installs the Debian packages it
# needs first (a no-op when they are there).
PRESET ?= dev
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps configure build run demo-media test test-dev test-asan bench pictures clean

all: build

deps:
	@tools/install-deps.sh build runtime

test-deps:
	@tools/install-deps.sh build runtime test

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# The dev build looks for its sounds in build/demo-media (root 3) too: made
# here once, so that the books read aloud.
run: build demo-media
	$(BUILD_DIR)/lumo

demo-media:
	@[ -f $(BUILD_DIR)/demo-media/a9.m4a ] || { tools/install-deps.sh demo && tools/make-demo-media.sh $(BUILD_DIR)/demo-media; }

# The whole suite twice: the normal build, then under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer.
test: test-dev test-asan

test-dev: test-deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)
	@ctest --preset dev

test-asan: test-deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

bench: test-deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@tools/run-benchmarks.sh build-release

pictures: build
	$(BUILD_DIR)/tools/lumo-pictures generate assets/pictures

clean:
	rm -rf build build-asan build-release
