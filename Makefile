# Tarnwell Orvane: `make run` opens the program against the local sandbox,
# `make test` runs every suite. Both install what is missing first.

FLAVOUR ?= sandbox
BUILD_DIR := build/shell
# The program is built with Debian's build flags and all their hardening, the same for the
# tree the tests run (build/shell) as for the Debian package's: so the package's tree takes
# every object that does not depend on the flavour from the compiler cache that the first
# tree filled, instead of compiling it again.
DEB_BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
HARDENED_FLAGS := CFLAGS="$$($(DEB_BUILDFLAGS) CFLAGS) $$($(DEB_BUILDFLAGS) CPPFLAGS)" \
  CXXFLAGS="$$($(DEB_BUILDFLAGS) CXXFLAGS) $$($(DEB_BUILDFLAGS) CPPFLAGS)" \
  LDFLAGS="$$($(DEB_BUILDFLAGS) LDFLAGS)"
# ccache (when installed), with its cache in build/ccache. It gives the repository's paths
# relative to the folder of the compile, which is the same for both trees (two folders below
# the root), and leaves that folder out of its key: the folder is named only in the debug
# information, which the package strips. Any other difference of the command or of a file
# read is a new compile.
CCACHE := $(shell command -v ccache 2>/dev/null)
CCACHE_LAUNCHER := env;CCACHE_DIR=$(CURDIR)/build/ccache;CCACHE_BASEDIR=$(CURDIR);CCACHE_NOHASHDIR=1;$(CCACHE)
COMPILER_CACHE := $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER="$(CCACHE_LAUNCHER)" -DCMAKE_CXX_COMPILER_LAUNCHER="$(CCACHE_LAUNCHER)")
# The unit tests and the replay of the bridge's corpus under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the bridge's fuzz target (clang and libFuzzer): each in a
# folder of its own, built only for `make test`.
SANITIZE_DIR := build/sanitize
# GCC 12 reports uninitialised members that are not there once the sanitizers instrument
# std::variant moves (maybe-uninitialized has false positives under -fsanitize); the other
# warnings stay errors. -g1 keeps the functions and lines that a sanitizer's report names and
# leaves out the variables (a quarter of the compile time).
SANITIZE_FLAGS := -O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
  -Wno-maybe-uninitialized
FUZZ_DIR := build/fuzz
# The Debian package is built like a release: the production flavour unless
# PACKAGE_FLAVOUR says otherwise, in a tree of its own with the user interface built for it,
# Debian's hardening flags and no tests. It keeps the plain build's -O2: at -O3 GCC 12 warns
# of overlapping copies inside std::string that cannot happen, and warnings are errors here.
PACKAGE_FLAVOUR ?= production
PACKAGE_DIR := build/package-$(PACKAGE_FLAVOUR)
PACKAGE_UI := $(PACKAGE_DIR)/ui/browser/index.html
UI_BUILD := ui/dist/browser/index.html
UI_SOURCES := $(shell find ui -path ui/node_modules -prune -o -path ui/dist -prune -o -path ui/.angular -prune -o -type f -print 2>/dev/null)

.PHONY: all deps ui shell build sanitize fuzz test bench run sandbox trust-sandbox untrust-sandbox install package \
  windows-deps windows windows-program windows-test clean

all: build

deps:
	@tools/install-deps.sh

ui: deps $(UI_BUILD)

$(UI_BUILD): $(UI_SOURCES)
	cd ui && npm run build -- --configuration $(FLAVOUR)
	@touch $@

$(BUILD_DIR)/build.ninja:
	$(HARDENED_FLAGS) cmake -S shell -B $(BUILD_DIR) -G Ninja -DORVANE_FLAVOUR=$(FLAVOUR) $(COMPILER_CACHE)

shell: ui $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

build: shell

$(SANITIZE_DIR)/build.ninja:
	cmake -S shell -B $(SANITIZE_DIR) -G Ninja -DORVANE_FLAVOUR=$(FLAVOUR) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG= \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)"

sanitize: ui $(SANITIZE_DIR)/build.ninja
	cmake --build $(SANITIZE_DIR) --target orvane_unit_tests orvane-bridge-replay

$(FUZZ_DIR)/build.ninja:
	CC=clang-16 CXX=clang++-16 cmake -S shell -B $(FUZZ_DIR) -G Ninja -DORVANE_FUZZ=ON

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR)

# The Windows program, cross-compiled with MinGW-w64: the libraries from Debian's source
# packages and the web view's SDK from NuGet into build/windows/deps (once; a second run
# does nothing), then the program, its tests and the installer in build/windows/program.
# Its tests run under Wine (`make windows-test`).
WINDOWS_DEPS := build/windows/deps
WINDOWS_DIR := build/windows/program

windows-deps: deps
	tools/windows/build-deps.sh $(WINDOWS_DEPS)

$(WINDOWS_DIR)/build.ninja:
	cmake -S shell -B $(WINDOWS_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/shell/cmake/mingw-w64.cmake \
	  -DORVANE_WINDOWS_DEPS=$(CURDIR)/$(WINDOWS_DEPS) -DORVANE_FLAVOUR=$(FLAVOUR) \
	  -DORVANE_HOST_EMBED_ASSETS=$(CURDIR)/$(BUILD_DIR)/orvane-embed-assets $(COMPILER_CACHE)

# The asset embedder runs on the build machine: the Linux tree's. windows-program builds the
# Windows tree alone, on a Linux tree already built (make test's step does, so that it never
# builds the Linux program again under the running desktop tests).
windows: shell
	@$(MAKE) --no-print-directory windows-program

windows-program: windows-deps $(WINDOWS_DIR)/build.ninja
	cmake --build $(WINDOWS_DIR)

windows-test: windows
	ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $$(nproc)

# Installs, builds and tests, the independent steps side by side (see tools/run-tests.sh).
test:
	@tools/run-tests.sh

# Not a test: the program's start against the bare engine and Chromium, side by side
# (BENCH_ROUNDS rounds, 11 unless set; see README.md).
bench: build
	@tools/bench.sh

run: build
	@tools/run-desktop.sh

sandbox: deps
	cd sandbox && npm start

# The system store and the browsers' certificate databases trust the sandbox's local CA
# only through these two explicit steps (sudo for the system store when not root).
trust-sandbox: deps
	@tools/sandbox-trust.sh trust

untrust-sandbox:
	@tools/sandbox-trust.sh untrust

install: build
	cmake --install $(BUILD_DIR)

$(PACKAGE_UI): $(UI_SOURCES)
	cd ui && npm run build -- --configuration $(PACKAGE_FLAVOUR) --output-path ../$(PACKAGE_DIR)/ui
	@touch $@

$(PACKAGE_DIR)/build.ninja: | $(PACKAGE_UI)
	$(HARDENED_FLAGS) \
	cmake -S shell -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=OFF \
	  -DORVANE_FLAVOUR=$(PACKAGE_FLAVOUR) -DORVANE_INSTALLER_TYPE=deb -DORVANE_UI_DIST=$(abspath $(PACKAGE_UI)/..) \
	  $(COMPILER_CACHE)

package: deps $(PACKAGE_UI) $(PACKAGE_DIR)/build.ninja
	cmake --build $(PACKAGE_DIR) --target package

clean:
	rm -rf build ui/dist ui/.angular
