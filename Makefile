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
# `make bench`: a Release tree of its own; BENCH_CPUS=0,1 runs the figures on
# those cores only (as on a 2-core machine).
BENCH_BUILD ?= build-bench
BENCH_ROUNDS ?= 7
BENCH_CPUS ?=

.PHONY: all build run check install deb bench deps deps-test deps-deb clean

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

bench: deps-test
	$(CMAKE) -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(BENCH_BUILD) -j $(JOBS) --target tolvane tolvane_bench bench_bare_window bench_drawn_watch
	$(if $(BENCH_CPUS),taskset -c $(BENCH_CPUS)) scripts/run-in-x python3 bench/run_bench.py \
	  --build $(BENCH_BUILD) --rounds $(BENCH_ROUNDS) --results bench/results.md

clean:
	rm -rf $(BUILD)
