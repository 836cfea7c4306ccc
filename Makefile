# Tarnwell Orvane: `make run` opens the program against the local sandbox,
# `make test` runs every suite. Both install what is missing first.

FLAVOUR ?= sandbox
BUILD_DIR := build/shell
UI_BUILD := ui/dist/browser/index.html
UI_SOURCES := $(shell find ui -path ui/node_modules -prune -o -path ui/dist -prune -o -path ui/.angular -prune -o -type f -print 2>/dev/null)

.PHONY: all deps ui shell build test run sandbox trust-sandbox untrust-sandbox install package clean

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

test: build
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
