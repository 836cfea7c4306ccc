# Tarnwell Orvane: `make run` opens the program against the local sandbox,
# `make test` runs every suite. Both install what is missing first.

FLAVOUR ?= sandbox
BUILD_DIR := build/shell
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the bridge's
# fuzz target (clang and libFuzzer): each in a folder of its own, built only for `make test`.
SANITIZE_DIR := build/sanitize
# GCC 12 reports uninitialised members that are not there once the sanitizers instrument
# std::variant moves (maybe-uninitialized has false positives under -fsanitize); the other
# warnings stay errors.
SANITIZE_FLAGS := -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
  -Wno-maybe-uninitialized
FUZZ_DIR := build/fuzz
UI_BUILD := ui/dist/browser/index.html
UI_SOURCES := $(shell find ui -path ui/node_modules -prune -o -path ui/dist -prune -o -path ui/.angular -prune -o -type f -print 2>/dev/null)

.PHONY: all deps ui shell build sanitize fuzz test run sandbox trust-sandbox untrust-sandbox install package clean

all: build

deps:
	@tools/install-deps.sh

ui: deps $(UI_BUILD)

$(UI_BUILD): $(UI_SOURCES)
	cd ui && npm run build -- --configuration $(FLAVOUR)
	@touch $@

$(BUILD_DIR)/build.ninja:
	cmake -S shell -B $(BUILD_DIR) -G Ninja -DORVANE_FLAVOUR=$(FLAVOUR)

shell: ui $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

build: shell

$(SANITIZE_DIR)/build.ninja:
	cmake -S shell -B $(SANITIZE_DIR) -G Ninja -DORVANE_FLAVOUR=$(FLAVOUR) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)"

sanitize: ui $(SANITIZE_DIR)/build.ninja
	cmake --build $(SANITIZE_DIR) --target orvane_unit_tests

$(FUZZ_DIR)/build.ninja:
	CC=clang-16 CXX=clang++-16 cmake -S shell -B $(FUZZ_DIR) -G Ninja -DORVANE_FUZZ=ON

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR)

test: build sanitize fuzz
	@tools/run-tests.sh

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

clean:
	rm -rf build ui/dist ui/.angular
