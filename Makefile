# Set-up, build, run and test. Each target installs the Debian packages it
# needs first (a no-op when they are there).
PRESET ?= dev
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps configure build run demo-media test test-dev test-asan bench pictures clean \
	windows test-windows test-debian13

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

# The Windows zip, build-windows/lumo-<version>-win64.zip. The first time it
# builds Qt for Windows from Debian's sources (about half an hour on two
# cores), kept in ~/.cache/lumo-windows-qt and reused.
WINDOWS_BUILD_DIR := build-windows
# The private X server of the Wine suite.
WINE_X_DISPLAY ?= 87

windows:
	@tools/windows/build-zip.sh $(WINDOWS_BUILD_DIR)

# The zip's content checked, then the zip under Wine, its windows checked
# from outside.
test-windows: test-deps
	@zip=$$(tools/windows/build-zip.sh $(WINDOWS_BUILD_DIR)) && \
	tests/windows/check-zip.sh "$$zip" assets/pictures/book.ico && \
	cmake --preset dev >/dev/null && \
	cmake --build --preset dev -j $(JOBS) --target tst_wine && \
	tests/windows/wine-suite.sh "$$zip" $(BUILD_DIR)/tests/tst_wine $(WINDOWS_BUILD_DIR)/wine $(WINE_X_DISPLAY)

# The dev build and its whole suite on Debian 13 (Qt 6.8 with its FFmpeg
# media backend), in a Debian 13 root made with mmdebstrap the first time
# (a few minutes) and kept in ~/.cache/lumo-debian13; build-debian13/, and
# X displays :83 and :85, so that it runs beside make test.
test-debian13:
	@root=$$(tools/debian13/make-root.sh) && \
	tools/debian13/run-in-root.sh "$$root" sh -c \
		'cmake --preset debian13 >/dev/null && cmake --build --preset debian13 -j $(JOBS) && ctest --preset debian13'

pictures: build
	$(BUILD_DIR)/tools/lumo-pictures generate assets/pictures

clean:
	rm -rf build build-asan build-release build-debian13 $(WINDOWS_BUILD_DIR)
