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
# `make deb`: a tree of its own, built with Debian's flags.
DEB_BUILD ?= build-deb
# `make bench`: a Release tree of its own; BENCH_CPUS=0,1 runs the figures on
# those cores only (as on a 2-core machine), BENCH_X_CPUS=2 the X server and
# its window manager on another; BENCH_ONLY=header (or startup, a11y, import, reopen)
# measures those figures alone and prints them; with BENCH_ONLY=import,
# BENCH_LIBRARIES='libz;libgtk-x11-2.0' names the libraries to import;
# BENCH_RESULTS names the file a whole run writes (BENCH_CPUS=0 with
# BENCH_RESULTS=bench/results-one-core.md: the same figures on one core).
BENCH_BUILD ?= build-bench
BENCH_RESULTS ?= bench/results.md
BENCH_ROUNDS ?= 11
BENCH_CPUS ?=
BENCH_X_CPUS ?=
BENCH_ONLY ?=
BENCH_LIBRARIES ?=
# `make check-sanitize`: the suite built with ASan and UBSan in a tree of its
# own. `make fuzz`: the libFuzzer targets (clang), FUZZ_SECONDS each.
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all build run check check-sanitize fuzz install deb bench deps deps-test deps-deb deps-fuzz deps-bench clean

all: build

deps:
	@scripts/install-deps build

deps-test:
	@scripts/install-deps test

deps-deb:
	@scripts/install-deps deb

deps-fuzz:
	@scripts/install-deps fuzz

deps-bench:
	@scripts/install-deps bench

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

# Leaves out what runs the same code again without adding to what the
# sanitizers see (the end-to-end scenarios, the install test) and the soak
# test, whose memory figures mean nothing under ASan. The slow unwinder sees
# through GLib and GTK, which keep no frame pointers, so that the GTK frames
# named in lsan.supp never stand for a leak of ours.
check-sanitize: deps-test
	$(CMAKE) -S . -B $(SANITIZE_BUILD) -DTOLVANE_SANITIZE=ON -DTOLVANE_BENCH=OFF $(CMAKE_FLAGS)
	$(CMAKE) --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE 'e2e|soak' -E '^(e2e_install|install_test)$$'

fuzz: deps-fuzz
	$(CMAKE) -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF
	$(CMAKE) --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	fuzz/run-fuzzers $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

INSTALL_BUILT = DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)"
ifeq ($(shell id -u),0)
# As root (`sudo make install`) only what `make build` made is installed:
# neither the package step nor a build runs as root, so the build tree keeps
# its owner and nothing is fetched on the way.
install:
	@test -x $(BUILD)/tolvane || { echo "make install: nothing is built in $(BUILD) yet; run 'make build' first (as yourself), then 'sudo make install'." >&2; exit 1; }
	$(INSTALL_BUILT)
else
install: deps $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target tolvane
	$(INSTALL_BUILT)
endif

# Package builds take Debian's compiler and linker flags from dpkg-buildflags,
# every hardening feature on (bind-now and PIE among them). CMake reads no
# CPPFLAGS, so the preprocessor's flags go with each compiler's.
BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: deps-deb
	$(CMAKE) -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=None -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF \
	  -DCMAKE_C_FLAGS="$$($(BUILDFLAGS) CFLAGS) $$($(BUILDFLAGS) CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CXXFLAGS) $$($(BUILDFLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)" $(CMAKE_FLAGS)
	$(CMAKE) --build $(DEB_BUILD) -j $(JOBS) --target tolvane
	cd $(DEB_BUILD) && $(CPACK) -G DEB

bench: deps-bench
	$(CMAKE) -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(BENCH_BUILD) -j $(JOBS) --target tolvane tolvane_bench bench_bare_window bench_drawn_watch bench_readelf_clock
	$(if $(BENCH_X_CPUS),X_CPUS=$(BENCH_X_CPUS)) $(if $(BENCH_CPUS),taskset -c $(BENCH_CPUS)) \
	  scripts/run-in-x python3 bench/run_bench.py \
	  --build $(BENCH_BUILD) --rounds $(BENCH_ROUNDS) --results $(BENCH_RESULTS) \
	  $(if $(BENCH_ONLY),--only $(BENCH_ONLY)) $(if $(BENCH_LIBRARIES),--libraries "$(BENCH_LIBRARIES)")

# Every tree the targets above build in (tests/install/make_clean_test.sh
# checks that none is left out).
clean:
	rm -rf $(BUILD) $(DEB_BUILD) $(BENCH_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
