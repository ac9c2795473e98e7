# Front door: `make run` and `make check` install what is missing, build and
# go. The real build is CMake's, in $(BUILD).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE ?= cmake
CMAKE_FLAGS ?=
CPACK ?= cpack
# `make install PREFIX=... DESTDIR=...`: where the program goes, and an
# optional staging root in front of it (for packagers).
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build run check install deb deps deps-test deps-deb clean

all: build

deps:
	@scripts/install-deps build

deps-test:
	@scripts/install-deps test

deps-deb:
	@scripts/install-deps deb

$(BUILD)/CMakeCache.txt:
	$(CMAKE) -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS)

run: deps $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target tolvane
	@if [ -z "$$DISPLAY" ]; then echo "tolvane needs an X display, and DISPLAY is not set." >&2; exit 1; fi
	./$(BUILD)/tolvane

check: deps-test
	$(CMAKE) -S . -B $(BUILD) $(CMAKE_FLAGS)
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: deps $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target tolvane
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)"

deb: deps-deb $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target tolvane
	cd $(BUILD) && $(CPACK) -G DEB

clean:
	rm -rf $(BUILD)
