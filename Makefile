# The two commands of the README: `make demo` and `make test`. Everything else is a step of those.
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
FUZZ_SECONDS ?= 60
MAKEFLAGS += --no-print-directory

.PHONY: all demo test setup format native win64 win32 installer test-native test-win64 test-win32 fuzz clean

all: native win64 win32

setup:
	scripts/setup

native: setup
	cmake --preset native >/dev/null
	cmake --build --preset native

win64: setup
	cmake --preset win64 >/dev/null
	cmake --build --preset win64

win32: setup win64
	cmake --preset win32 >/dev/null
	cmake --build --preset win32
	scripts/check-exports build/win32/bin/Pelorin.dll

# Both setup programs, written by the Windows builds: build/PelorinSetup-x64.exe, build/PelorinSetup-x86.exe.
installer: win64 win32

test-native: native
	ctest --preset native

test-win64: win64
	scripts/wine-ctest build/win64 -j2
	@echo "make test: the 64-bit Windows suites passed (x86_64 build, 64-bit Wine)"

# The i686 build's suites need a kernel that runs 32-bit programs (and so wine32); elsewhere the
# build is still compiled, linked and its exports checked.
test-win32: win32
	@if reason=$$(scripts/can-run-32bit) && [ -x /usr/lib/wine/wine ]; then \
	  scripts/wine-ctest build/win32 -j2 && \
	  echo "make test: the 32-bit Windows suites passed (i686 build, 32-bit Wine)"; \
	else \
	  echo "make test: 32-bit Windows suites skipped: $${reason:-wine32 is not installed}"; \
	fi

fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# The sources follow .clang-format (scripts/check-format --fix rewrites those that do not).
format: setup
	scripts/check-format

test: format test-native test-win64 test-win32 installer fuzz
	@echo "make test: all suites passed"

demo: native win64 win32
	scripts/demo

clean:
	rm -rf build out
