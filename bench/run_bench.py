#!/usr/bin/env python3
"""Tolvane's benchmark: every figure measured side by side with its yardstick
in one run, several rounds, medians and ratios printed as a table and written
to bench/results.md.

Run it through `make bench` (which builds a Release tree and provides an X
server and window manager through scripts/run-in-x), or by hand inside X:
    python3 bench/run_bench.py --build build-bench [--rounds 7]
To see the figures of a 2-core machine: `make bench BENCH_CPUS=0,1`.

Figures:
  import    Return in the "Open SO-File" chooser to the program's last
            drawing, watched from outside, against LC_ALL=C readelf -s -W LIB
            | cat in the same rounds; readelf's exit to the last drawing and
            the Return to readelf's start beside it; on libz, libgtk-x11-2.0,
            libLLVM-14, libLLVM-15, libnode and generated libraries of
            100,000, 300,000 and 1,000,000 functions in three shapes
            (stripped, .symtab kept, mostly data)
  import parts  the import's pieces one by one in the program, for reference
  re-import 20 imports of libLLVM-14 into one window, resident set
  accessibility  with the bridge loaded: a key in the list, reading cells
            through AT-SPI (back to back, and on libLLVM-14 also spaced as
            a person reads them), closing after the import
  start-up  exec to the main window drawn (watched from outside through X
            Damage), against a bare GTK+ 2 window with the same nine controls
  clear     FunctionList::clear of 50,000 shown rows
  export    50,000 ticked rows read from the list, built, encoded, written
  search    one key typed into the list's search box onto a text that no name
            holds, over 1,000,000 rows; the first text, and Down, for reference
  tick      Space over 100,000 selected rows of 1,000,000, to the painted list
  memory    peak RSS with the largest list, bytes per row above an empty list
  C header  CHeaderFill::fill of libz's rows from zlib.h and of libgtk-x11-2.0's
            from gtk/gtk.h, against clang-14 -fsyntax-only on the same header
            with the same flags; the resident set after each fill, above the
            one before it
  .h from outside  the whole ".h" command on the same libraries and headers,
            from the Return in "Open C header" to the painted list, against
            the same yardstick; the resident set over repeated runs in one
            window

`--only header` (or `--only startup`, `--only a11y`, `--only import`) measures
those figures alone and prints them, leaving bench/results.md as it is;
`--libraries 'libz;...'` narrows `--only import` to those labels.
"""

import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

ROWS = 50000
SEARCH_ROWS = 1000000  # rows for the search and the tick figures
TICKED_ROWS = 100000   # selected rows that one Space ticks
QUIET_MS = 400  # stillness after the last drawing that counts as "drawn"
GENERATED = (100000, 300000, 1000000)  # functions (data objects) of the generated libraries
# The shapes of generated library: how its functions and symbol tables lie.
SHAPES = ("stripped", "symtab", "data")
DATA_PER_FUNCTION = 50  # data objects beside each function in the "data" shape
REIMPORTS = 20
STARTUP_ROUNDS = 31
MEMORY_ROUNDS = 3
# Cells read through AT-SPI per run: few on the largest list, where each
# costs a walk over every row; more on libLLVM-14, enough to show whether the
# runs slow down as cells pile up.
A11Y_CELLS = {"largest": 150, "libLLVM-14": 1500}
# The AT-SPI bridge holds every cell it hands out for about 15 s (for the
# client's next question), so runs read back to back pile up the cells of
# the runs before them. A person moving through the list reads far fewer
# than 1,500 cells a second: runs this far apart, beyond the hold and the
# second its timer may come late, read as such a person meets the list.
A11Y_SPACING_S = 20
SYSTEM_PYTHON = "/usr/bin/python3"  # the one that has pyatspi

TARGETS = {
    "import": 1.05,            # x readelf into a pipe, from the Return
    "import-cpu": 0.25,        # Tolvane's own CPU in an import x readelf's
    "exit-to-drawn-ms": 15.0,  # readelf's exit to the last drawing
    "libz-over-ms": 3.0,       # libz: ms over readelf into a pipe, from the Return
    "startup": 1.10,
    "clear": 30.0,      # ms
    "reopen": 1.10,     # x the import of the library alone
    "export": 50.0,     # ms
    "search": 5.0,      # ms
    "tick": 100.0,      # ms
    "bytes-per-row": 400.0,
    "bytes-per-row-1M": 218.0,  # the resident bytes per row before the flat row model
    "reimport-mb": 2.0,
    "a11y-key-ms": 50.0,
    "a11y-close-ms": 1000.0,
    "a11y-spaced": 1.50,  # fourth spaced run x the first
    "header": 1.15,     # x clang -fsyntax-only
    "header-mb": 2.0,   # resident set back within this after a fill
    "header-own": 5.0,  # ms from the reader's last byte to the painted list
    # ".h" from the Return to the painted list, x clang -fsyntax-only, by header
    "header-outside": {"libz, zlib.h": 0.5, "libgtk-x11-2.0, gtk/gtk.h": 1.0},
    "kept-mb": 10.0,    # what the list keeps of gtk/gtk.h for the export
}
# Runs of ".h" in one window from outside: the first fills the list and is
# timed, the others (which find every row filled) show whether memory stays.
HEADER_RUNS = 3

# The C header figures: library, header.
HEADERS = (
    ("libz, zlib.h", "/usr/lib/x86_64-linux-gnu/libz.so.1", "/usr/include/zlib.h"),
    ("libgtk-x11-2.0, gtk/gtk.h", "/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0",
     "/usr/include/gtk-2.0/gtk/gtk.h"),
)


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def run_keyed(command, timeout=180, env=None):
    """Runs a bench program and returns its key=value lines as floats."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout, env=env)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.strip()}")
    values = {}
    for line in done.stdout.splitlines():
        key, _, value = line.partition("=")
        if value:
            values[key] = float(value)
    return values


def median(samples):
    return statistics.median(samples) if samples else float("nan")


def ratio_of(values, yardsticks):
    """The median of the per-round ratios: each round's figure against the
    yardstick measured right beside it, which keeps the load that other
    work puts on the machine now and then out of the ratio."""
    return median([v / y for v, y in zip(values, yardsticks)])


# --- What the machine has ---------------------------------------------------

def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def largest_library():
    best, best_size = None, -1
    for folder, _dirs, files in os.walk("/usr/lib"):
        for name in files:
            if not name.startswith("lib") or ".so" not in name:
                continue
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            try:
                size = os.path.getsize(path)
            except OSError:
                continue
            if size > best_size and is_elf(path):
                best, best_size = path, size
    return best


def fetch_libnode(cache):
    """libnode.so.108 from the Debian package, downloaded once into `cache`;
    (path, None) or (None, why it is missing)."""
    extracted = os.path.join(cache, "libnode108")
    found = find_file(extracted, "libnode.so.108")
    if found:
        return found, None
    os.makedirs(cache, exist_ok=True)
    try:
        download = subprocess.run(["apt-get", "download", "libnode108"], cwd=cache,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  timeout=300)
    except (OSError, subprocess.TimeoutExpired) as error:
        return None, f"apt-get download libnode108 failed: {error}"
    debs = [n for n in os.listdir(cache) if n.startswith("libnode108_") and n.endswith(".deb")]
    if download.returncode != 0 or not debs:
        last = download.stdout.strip().splitlines()[-1:] or ["no output"]
        return None, f"apt-get download libnode108 failed (offline?): {last[0]}"
    subprocess.run(["dpkg-deb", "-x", os.path.join(cache, sorted(debs)[-1]), extracted],
                   check=True)
    found = find_file(extracted, "libnode.so.108")
    return (found, None) if found else (None, "the libnode108 package holds no libnode.so.108")


def generated_library(cache, size, shape):
    """A library made once from an assembler file, in one of three shapes:
    "stripped", `size` functions that do nothing and only .dynsym, so that
    each function is listed once; "symtab", the same with .symtab kept
    beside it, so that each is listed twice; "data", stripped, `size` data
    objects and one function for every DATA_PER_FUNCTION of them."""
    folder = os.path.join(cache, "generated")
    lib = os.path.join(folder, f"libgen-{shape}-{size}.so")
    if os.path.exists(lib):
        return lib
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, f"gen-{shape}-{size}.s")
    functions = size // DATA_PER_FUNCTION if shape == "data" else size
    with open(source, "w") as f:
        for i in range(functions):
            f.write(f".globl f{i}\n.type f{i},@function\nf{i}: ret\n")
        if shape == "data":
            f.write(".data\n")
            for i in range(size):
                f.write(f".globl d{i}\n.type d{i},@object\n.size d{i},1\nd{i}: .byte 0\n")
    strip = [] if shape == "symtab" else ["-Wl,--strip-all"]
    subprocess.run(["cc", "-shared", "-nostdlib", *strip, "-o", lib + ".tmp", source], check=True)
    os.rename(lib + ".tmp", lib)
    os.unlink(source)
    return lib


def shape_label(size, shape):
    def count(n):
        return f"{n // 1000000}M" if n >= 1000000 else f"{n // 1000}k"
    return {"stripped": f"{count(size)} functions, stripped",
            "symtab": f"{count(size)} functions, .symtab kept",
            "data": f"{count(size)} data objects + {count(size // DATA_PER_FUNCTION)} functions"
            }[shape]


def find_file(folder, name):
    for here, _dirs, files in os.walk(folder):
        if name in files:
            return os.path.join(here, name)
    return None


def machine_facts():
    cores_machine = os.cpu_count()
    cores_run = len(os.sched_getaffinity(0))
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    readelf = subprocess.run(["readelf", "--version"], stdout=subprocess.PIPE,
                             text=True).stdout.splitlines()[0]
    gtk = subprocess.run(["pkg-config", "--modversion", "gtk+-2.0"], stdout=subprocess.PIPE,
                         text=True).stdout.strip()
    return {
        "cores_run": cores_run,
        "cores_machine": cores_machine,
        "cpu": model,
        "readelf": readelf,
        "gtk": gtk,
        "kernel": platform.release(),
    }


# --- The figures ------------------------------------------------------------

class Bench:
    def __init__(self, build, rounds):
        self.rounds = rounds
        self.tool = os.path.join(build, "bench", "tolvane_bench")
        self.bare = os.path.join(build, "bench", "bench_bare_window")
        self.watch = os.path.join(build, "bench", "bench_drawn_watch")
        self.tolvane = os.path.join(build, "tolvane")
        self.clock = os.path.join(build, "bench", "readelf-clock")
        self.ui = os.path.join(HERE, "ui_bench.py")
        for program in (self.tool, self.bare, self.watch, self.tolvane,
                        os.path.join(self.clock, "readelf")):
            if not os.access(program, os.X_OK):
                raise SystemExit(f"run_bench: {program} is missing; build the bench targets first")
        self.rows = []     # table rows: figure, tolvane, yardstick, ratio, target, met
        self.samples = {}  # figure -> list of sample texts
        self.spread = []   # (library, fastest, slowest readelf into a pipe): the noise

    def rotate(self, *measurements, rounds=None):
        """Runs the measurements `rounds` times (the bench's own by default),
        their order rotated each round so that drift of the machine falls on
        all of them alike; returns one list of results per measurement."""
        results = [[] for _ in measurements]
        for r in range(rounds or self.rounds):
            for i in range(len(measurements)):
                k = (i + r) % len(measurements)
                results[k].append(measurements[k]())
        return results

    def add(self, figure, value, unit, yardstick, yard_value, ratio, target, met):
        self.rows.append((figure, value, unit, yardstick, yard_value, ratio, target, met))

    def yardstick(self, lib):
        """`LC_ALL=C readelf -s -W -- LIB | cat`, from its start to its end."""
        started = time.monotonic()
        subprocess.run(["sh", "-c", 'LC_ALL=C readelf -s -W -- "$1" | cat >/dev/null', "sh", lib],
                       check=True, stderr=subprocess.DEVNULL)
        return (time.monotonic() - started) * 1000

    def readelf_cpu(self, lib):
        """readelf's own CPU time (user + system, ms) as a reaped child,
        listing `lib` into a pipe that cat drains, as in the yardstick."""
        cat = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        readelf = subprocess.Popen(["readelf", "-s", "-W", "--", lib], stdout=cat.stdin,
                                   stderr=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C"))
        cat.stdin.close()
        _pid, status, usage = os.wait4(readelf.pid, 0)
        readelf.returncode = os.waitstatus_to_exitcode(status)
        cat.wait()
        if readelf.returncode != 0:
            raise RuntimeError(f"readelf failed on {lib}")
        return (usage.ru_utime + usage.ru_stime) * 1000

    def rows_of(self, lib):
        return int(run_keyed([self.tool, "rows", lib])["rows"])

    def outside_import_figure(self, label, lib, budgeted=False):
        """Return in the "Open SO-File" chooser to the last drawing, against
        the yardstick, in the same rounds. The figure comes from the program
        run as a person runs it; readelf's own start and exit come from
        runs of their own in the same rounds, with the stand-in on PATH,
        which costs an import a little (an exec and a fork). Beside it, the
        program's own CPU over the same span against readelf's CPU as a
        reaped child, also in the same rounds; held to its target where
        `budgeted`, for reference elsewhere."""
        log(f"import from outside {label}: {lib}")
        listing_ms = max(self.yardstick(lib), self.yardstick(lib))  # the file in the page cache
        # Nothing is drawn while readelf lists: the stillness that ends a
        # run must outlast the listing, with room for a slow round.
        env = dict(os.environ, BENCH_IMPORT_QUIET_MS=str(int(min(3000, 3 * listing_ms + 500))))
        runs = []

        plain_runs = []

        def plain():
            values = run_keyed([SYSTEM_PYTHON, "-B", self.ui, "import", self.watch, self.tolvane,
                                lib], env=env)
            plain_runs.append(values)
            return values["return_ms"]

        def clocked():
            values = run_keyed([SYSTEM_PYTHON, "-B", self.ui, "import", self.watch, self.tolvane,
                                lib, self.clock], env=env)
            runs.append(values)
            return values["return_ms"]

        pipe, returned, timed, readelf_cpu = self.rotate(
            lambda: self.yardstick(lib), plain, clocked, lambda: self.readelf_cpu(lib))
        ratios = [r / p for r, p in zip(returned, pipe)]
        over = [r - p for r, p in zip(returned, pipe)]
        rows = self.rows_of(lib)
        figure = f"import {label} ({rows} rows), Return to last drawing"
        if label == "libz":
            allowed = TARGETS["libz-over-ms"]
            self.add(figure, median(returned), "ms", "readelf | cat", median(pipe),
                     median(ratios), f"<= readelf + {allowed:.0f} ms", median(over) <= allowed)
            self.add("  over readelf | cat", median(over), "ms", "", None, None, "", None)
        else:
            target = TARGETS["import"]
            self.add(figure, median(returned), "ms", "readelf | cat", median(pipe),
                     median(ratios), f"<= {target:.2f}x", median(ratios) <= target)
        self.add("  the same with readelf timed by the stand-in", median(timed), "ms",
                 "readelf | cat", median(pipe), median([t / p for t, p in zip(timed, pipe)]),
                 "(for reference)", None)
        cpu = [v["cpu_ms"] for v in plain_runs]
        cpu_ratios = [c / r for c, r in zip(cpu, readelf_cpu)]
        budget = TARGETS["import-cpu"]
        self.add("  Tolvane's own CPU, all threads, user+sys, Return to last drawing",
                 median(cpu), "ms", "readelf's CPU, reaped child", median(readelf_cpu),
                 median(cpu_ratios), f"<= {budget:.2f}x" if budgeted else "(for reference)",
                 median(cpu_ratios) <= budget if budgeted else None)
        exit_to_drawn = [v["exit_to_drawn_ms"] for v in runs]
        limit = TARGETS["exit-to-drawn-ms"]
        self.add("  readelf's exit to the last drawing", median(exit_to_drawn), "ms", "target",
                 limit, median(exit_to_drawn) / limit, f"<= {limit:.0f} ms",
                 median(exit_to_drawn) <= limit)
        before = [v["return_to_readelf_ms"] for v in runs]
        self.add("  Return to readelf's start", median(before), "ms", "", None, None, "", None)
        inside = [v["readelf_ms"] for v in runs]
        self.add("  readelf's own start to exit, in the import", median(inside), "ms",
                 "readelf | cat", median(pipe), median([i / p for i, p in zip(inside, pipe)]),
                 "(for reference)", None)
        key = f"import {label} from outside"
        self.samples[f"{key}: Return to last drawing ms"] = returned
        self.samples[f"{key}: readelf | cat ms"] = pipe
        self.samples[f"{key}: ratio per round"] = ratios
        self.samples[f"{key}: Tolvane's own CPU ms"] = cpu
        self.samples[f"{key}: readelf's CPU as a reaped child ms"] = readelf_cpu
        self.samples[f"{key}: CPU ratio per round"] = cpu_ratios
        self.samples[f"{key}: Return to last drawing, readelf timed, ms"] = timed
        self.samples[f"{key}: readelf's exit to last drawing ms"] = exit_to_drawn
        self.samples[f"{key}: Return to readelf's start ms"] = before
        self.samples[f"{key}: readelf in the import ms"] = inside
        self.spread.append((label, min(pipe), max(pipe)))

    def parts_figure(self, label, lib):
        """Where an import's time goes, each piece on its own in the
        program, for reference."""
        log(f"import parts {label}: {lib}")
        parts = [run_keyed([self.tool, "import-parts", lib]) for _ in range(MEMORY_ROUNDS)]
        # Each piece as `tolvane_bench import-parts` prints it (STEM_ms, and
        # its CPU as STEM_cpu_ms): its name as a span, and as CPU time.
        pieces = (("pipe", "readelf into a pipe, read and dropped",
                   "CPU of reading readelf's pipe alone"),
                  ("reader", "ListingReader, readelf to the rows handed over",
                   "CPU of ListingReader: reading, parsing, the rows made"),
                  ("ahead", "FunctionList::layOutAhead for those rows",
                   "CPU of FunctionList::layOutAhead"),
                  ("fill", "FunctionList::appendPlainRows of the rows",
                   "CPU of the hand-over, FunctionList::appendPlainRows"),
                  ("paint", "until painted", "CPU until painted"))
        for stem, part, _ in pieces:
            values = [v[f"{stem}_ms"] for v in parts]
            self.add(f"  parts, {label}: {part}", median(values), "ms", "", None, None, "", None)
            self.samples[f"parts, {label}: {part} ms"] = values
        # The same pieces as CPU time: the program's (every thread) and
        # readelf's, reaped, where it runs; the program's pieces together
        # against readelf's CPU in the reader.
        readelf = [v["reader_readelf_cpu_ms"] for v in parts]
        for stem, _, part in pieces:
            values = [v[f"{stem}_cpu_ms"] for v in parts]
            self.add(f"  parts, {label}: {part}", median(values), "ms", "readelf's CPU, reaped",
                     median(readelf), ratio_of(values, readelf), "(for reference)", None)
            self.samples[f"parts, {label}: {part} ms"] = values
        together = [sum(v[k] for k in ("reader_cpu_ms", "ahead_cpu_ms", "fill_cpu_ms",
                                       "paint_cpu_ms")) for v in parts]
        self.add(f"  parts, {label}: the program's CPU, the pieces together", median(together),
                 "ms", "readelf's CPU, reaped", median(readelf), ratio_of(together, readelf),
                 "(for reference)", None)
        self.samples[f"parts, {label}: readelf's CPU in the reader ms"] = readelf
        self.samples[f"parts, {label}: the program's CPU, the pieces together ms"] = together

    def memory_runs(self, lib):
        log(f"import in the program, for memory: {lib}")
        return [run_keyed([self.tool, "import", lib]) for _ in range(MEMORY_ROUNDS)]

    def reopen_figure(self, label, lib):
        """Opening an include that binds every function of `lib`, until its
        "Info" box shows over the painted rows, against importing `lib`
        until its rows are painted: turns in one window, the ratio per turn."""
        log(f"open an include of every function: {lib}")
        runs = [run_keyed([self.tool, "reopen", lib]) for _ in range((self.rounds + 1) // 2)]
        opened = [v[f"reopen_open_ms_{t}"] for v in runs for t in (1, 2)]
        imported = [v[f"reopen_import_ms_{t}"] for v in runs for t in (1, 2)]
        ratio = ratio_of(opened, imported)
        target = TARGETS["reopen"]
        rows = int(runs[0]["reopen_rows"])
        self.add(f"open an include binding all of {label} ({rows} rows)", median(opened), "ms",
                 "import alone", median(imported), ratio, f"<= {target:.2f}x", ratio <= target)
        self.samples[f"open include {label} ms"] = opened
        self.samples[f"open include {label}: import alone ms"] = imported
        # Processor time beside the clock: the process's threads and readelf.
        opened_cpu = [v[f"reopen_open_cpu_ms_{t}"] for v in runs for t in (1, 2)]
        imported_cpu = [v[f"reopen_import_cpu_ms_{t}"] for v in runs for t in (1, 2)]
        self.add("  CPU (user+sys, readelf too) of the opening", median(opened_cpu), "ms",
                 "import alone", median(imported_cpu), ratio_of(opened_cpu, imported_cpu), "",
                 None)
        self.samples[f"open include {label} CPU ms"] = opened_cpu
        self.samples[f"open include {label}: import alone CPU ms"] = imported_cpu

    def reimport_figure(self, lib):
        log(f"{REIMPORTS} imports into one window: {lib}")
        runs = [run_keyed([self.tool, "reimport", str(REIMPORTS), lib])
                for _ in range(MEMORY_ROUNDS)]
        first = median([v["rss_mb_1"] for v in runs])
        second = median([v["rss_mb_2"] for v in runs])
        last = median([v[f"rss_mb_{REIMPORTS}"] for v in runs])
        growth = median([v[f"rss_mb_{REIMPORTS}"] - v["rss_mb_2"] for v in runs])
        target = TARGETS["reimport-mb"]
        self.add(f"resident after {REIMPORTS} imports of {os.path.basename(lib)}", last, "MB",
                 "after the second", second, last / second, f"<= +{target:.0f} MB",
                 growth <= target)
        self.add("  growth from the second import to the last", growth, "MB", "", None, None,
                 "", None)
        self.add("  resident after the first", first, "MB", "", None, None, "", None)
        for n, values in enumerate(runs, 1):
            self.samples[f"resident MB after each of {REIMPORTS} imports, run {n}"] = [
                values[f"rss_mb_{i}"] for i in range(1, REIMPORTS + 1)]

    def a11y_figure(self, name, lib, rows, cells, spacing_s=0):
        """With `spacing_s`, four more runs of reading cells, that far apart."""
        log(f"accessibility bridge loaded: {lib}")
        values = run_keyed(["dbus-run-session", "--", SYSTEM_PYTHON, "-B", self.ui, "a11y",
                            self.watch, self.tolvane, lib, str(rows), str(cells)] +
                           ([str(spacing_s)] if spacing_s else []), timeout=900)
        label = f"{name}, {rows} rows, bridge loaded"
        key, close = TARGETS["a11y-key-ms"], TARGETS["a11y-close-ms"]
        self.add(f"key Down in the list, {label}, until drawn", values["key_ms"], "ms",
                 "target", key, values["key_ms"] / key, f"<= {key:.0f} ms",
                 values["key_ms"] <= key)
        self.add(f"  same, until the selection is seen through AT-SPI",
                 values["key_answered_ms"], "ms", "target", key,
                 values["key_answered_ms"] / key, f"<= {key:.0f} ms",
                 values["key_answered_ms"] <= key)
        self.add(f"  of which reading the selection through AT-SPI, once",
                 values["selection_query_ms"], "ms", "", None, None, "", None)
        self.add(f"close after the import, {label}", values["close_ms"], "ms", "target", close,
                 values["close_ms"] / close, f"<= {close:.0f} ms", values["close_ms"] <= close)
        reads = [values[f"read_{i}_ms"] for i in range(1, 5)]
        self.add(f"read {cells} cells through AT-SPI, fourth run, {name}, back to back",
                 reads[-1], "ms", "first run", reads[0], reads[-1] / reads[0],
                 "(for reference)", None)
        self.samples[f"read {cells} cells through AT-SPI, {name}, back to back, runs 1 to 4, "
                     "ms"] = reads
        if spacing_s:
            spaced = [values[f"spaced_read_{i}_ms"] for i in range(1, 5)]
            ratio, target = spaced[-1] / spaced[0], TARGETS["a11y-spaced"]
            self.add(f"  same, the runs {spacing_s} s apart", spaced[-1], "ms", "first run",
                     spaced[0], ratio, f"<= {target:.2f}x", ratio <= target)
            self.samples[f"read {cells} cells through AT-SPI, {name}, {spacing_s} s apart, "
                         "runs 1 to 4, ms"] = spaced

    def outside_header_figure(self, label, lib, header):
        """The ".h" command from outside, Return to the painted list, against
        the same yardstick as the fill; the resident set over repeated runs."""
        log(f"C header {label} from outside")
        runs = []

        def tolvane():
            values = run_keyed([SYSTEM_PYTHON, "-B", self.ui, "header", self.watch, self.tolvane,
                                lib, header, str(HEADER_RUNS)], timeout=300)
            runs.append(values)
            return values["header_1_ms"]

        clang, first, window = self.rotate(
            lambda: run_keyed([self.tool, "clang-syntax", lib, header])["clang_ms"], tolvane,
            lambda: run_keyed([self.tool, "header-window", lib, header]))
        ratio = ratio_of(first, clang)
        target = TARGETS["header-outside"][label]
        self.add(f".h from outside, {label}, Return to painted list", median(first), "ms",
                 "clang-14 -fsyntax-only, same flags", median(clang), ratio,
                 f"<= {target:.2f}x", ratio <= target)
        for part, key in (("the changes written into the list", "apply_ms"),
                          ("until painted", "paint_ms"),
                          ("the answer's last byte read to the fill's end (decoding its rest, "
                           "what the list keeps of it)", "answer_to_filled_ms")):
            self.add(f"  parts: {part}", median([v[key] for v in window]), "ms", "", None, None,
                     "", None)
        own = median([v["answer_to_painted_ms"] for v in window])
        limit = TARGETS["header-own"]
        self.add(f"  parts: the answer's last byte read to the painted list, {label}", own, "ms",
                 "target", limit, own / limit, f"<= {limit:.0f} ms", own <= limit)
        self.samples[f".h in the window, {label}: answer's last byte to painted ms"] = [
            v["answer_to_painted_ms"] for v in window]
        before = median([v["rss_kb_0"] / 1024 for v in runs])
        after_last = median([v[f"rss_kb_{HEADER_RUNS}"] / 1024 for v in runs])
        limit = TARGETS["header-mb"]
        self.add(f"  resident after run {HEADER_RUNS}", after_last, "MB", "before run 1", before,
                 after_last / before, f"<= +{limit:.0f} MB", after_last - before <= limit)
        self.add("  resident after run 1", median([v["rss_kb_1"] / 1024 for v in runs]), "MB",
                 "", None, None, "", None)
        self.samples[f".h from outside, {label}: first run ms"] = first
        self.samples[f".h from outside, {label}: clang-14 -fsyntax-only ms"] = clang
        self.samples[f".h from outside, {label}: resident MB before and after each run, first "
                     "round"] = [runs[0][f"rss_kb_{n}"] / 1024 for n in range(HEADER_RUNS + 1)]

    def startup_figure(self):
        log("start-up")
        watch = [self.watch, str(QUIET_MS), "--"]
        drawn = lambda program: run_keyed(watch + program)["drawn_ms"]
        bare, tolvane = self.rotate(lambda: drawn([self.bare]), lambda: drawn([self.tolvane]),
                                    rounds=STARTUP_ROUNDS)
        ratio = ratio_of(tolvane, bare)
        self.add("start-up, exec to drawn", median(tolvane), "ms",
                 "bare window, the same nine controls", median(bare), ratio,
                 f"<= {TARGETS['startup']:.2f}x", ratio <= TARGETS["startup"])
        self.samples["start-up: Tolvane ms"] = tolvane
        self.samples["start-up: bare window ms"] = bare
        self.samples["start-up: ratio per round"] = [t / b for t, b in zip(tolvane, bare)]

    def clear_figure(self, lib):
        log("clear")
        runs = [run_keyed([self.tool, "clear", str(ROWS), lib]) for _ in range(self.rounds)]
        clear = [v["clear_ms"] for v in runs]
        painted = [v["clear_painted_ms"] for v in runs]
        target = TARGETS["clear"]
        self.add(f"clear of {ROWS} rows", median(clear), "ms", "target", target,
                 median(clear) / target, f"<= {target:.0f} ms", median(clear) <= target)
        self.add(f"clear of {ROWS} rows, until painted", median(painted), "ms", "target", target,
                 median(painted) / target, "(for reference)", None)
        self.samples["clear ms"] = clear
        self.samples["clear until painted ms"] = painted

    def export_figure(self, lib):
        log("export")
        runs = [run_keyed([self.tool, "export", str(ROWS), lib]) for _ in range(self.rounds)]
        target = TARGETS["export"]
        total = median([v["export_ms"] for v in runs])
        self.add(f"export of {ROWS} ticked rows", total, "ms", "target", target, total / target,
                 f"<= {target:.0f} ms", total <= target)
        for part, key in (("read rows from the list", "export_rows_ms"),
                          ("HeaderBuilder::build", "export_build_ms"),
                          ("HeaderBuilder::encode", "export_encode_ms"),
                          ("HeaderFile::write", "export_write_ms")):
            value = median([v[key] for v in runs])
            self.add(f"  of which {part}", value, "ms", "", None, None, "", None)
        self.samples["export ms"] = [v["export_ms"] for v in runs]
        self.export_bytes = runs[0]["export_bytes"]

    def export_header_figure(self, label, lib, header):
        log(f"export with {label}")
        runs = [run_keyed([self.tool, "export-header", str(ROWS), lib, header])
                for _ in range(self.rounds)]
        target = TARGETS["export"]
        total = median([v["export_header_ms"] for v in runs])
        declared = int(runs[0]["export_header_declared"])
        self.add(f"export of {ROWS} ticked rows, {declared} of them from {label}'s header, "
                 "with its block", total, "ms", "target", target, total / target,
                 f"<= {target:.0f} ms", total <= target)
        kept = median([v["kept_mb"] for v in runs])
        target = TARGETS["kept-mb"]
        self.add(f"kept of the header for the export, {label}", kept, "MB", "target", target,
                 kept / target, f"<= {target:.0f} MB", kept <= target)
        self.samples[f"export with {label} ms"] = [v["export_header_ms"] for v in runs]

    def search_figure(self, lib):
        log("search")
        runs = [run_keyed([self.tool, "search", str(SEARCH_ROWS), lib])
                for _ in range(self.rounds)]
        step = median([v["search_ms"] for v in runs])
        target = TARGETS["search"]
        self.add(f"search step over {SEARCH_ROWS} rows, no match", step, "ms", "target", target,
                 step / target, f"<= {target:.0f} ms", step <= target)
        for part, key in (("the text typed into the empty box, every row tried", "search_first_ms"),
                          ("Down to the next row found", "search_down_ms")):
            value = median([v[key] for v in runs])
            self.add(f"  {part}", value, "ms", "", None, None, "(for reference)", None)
        self.samples["search step ms"] = [v["search_ms"] for v in runs]

    def tick_figure(self, lib):
        log("tick")
        runs = [run_keyed([self.tool, "tick", str(SEARCH_ROWS), str(TICKED_ROWS), lib])
                for _ in range(self.rounds)]
        painted = median([v["tick_painted_ms"] for v in runs])
        target = TARGETS["tick"]
        self.add(f"Space over {TICKED_ROWS} selected rows of {SEARCH_ROWS}, to the painted list",
                 painted, "ms", "target", target, painted / target, f"<= {target:.0f} ms",
                 painted <= target)
        self.add("  the ticks set", median([v["tick_ms"] for v in runs]), "ms", "", None, None,
                 "", None)
        self.samples["tick painted ms"] = [v["tick_painted_ms"] for v in runs]

    def header_figure(self, label, lib, header):
        log(f"C header {label}")
        fills, clangs = self.rotate(lambda: run_keyed([self.tool, "header", lib, header]),
                                    lambda: run_keyed([self.tool, "clang-syntax", lib, header]))
        fill = [v["fill_ms"] for v in fills]
        clang = [v["clang_ms"] for v in clangs]
        ratio = ratio_of(fill, clang)
        rows, filled = int(fills[0]["rows"]), int(fills[0]["filled"])
        self.add(f"fill from the C header, {label} ({filled} of {rows} rows)", median(fill), "ms",
                 "clang-14 -fsyntax-only, same flags", median(clang), ratio,
                 f"<= {TARGETS['header']:.2f}x", ratio <= TARGETS["header"])
        refill = [v["refill_ms"] for v in fills]
        self.add(f"second fill in the same process, {label}", median(refill), "ms",
                 "clang-14 -fsyntax-only", median(clang), ratio_of(refill, clang),
                 "(for reference)", None)
        for key, which in (("rss_first_mb", "first"), ("rss_back_mb", "second")):
            grown = median([v[key] for v in fills])
            self.add(f"resident set after the {which} fill, above before it, {label}", grown, "MB",
                     "target", TARGETS["header-mb"], None, f"<= {TARGETS['header-mb']:.0f} MB",
                     abs(grown) <= TARGETS["header-mb"])
        self.samples[f"C header {label}: fill ms"] = fill
        self.samples[f"C header {label}: clang-14 -fsyntax-only ms"] = clang

    def memory_figure(self, label, runs, target):
        per_row = median([v["heap_per_row"] for v in runs])
        rss_row = median([v["rss_per_row"] for v in runs])
        peak = median([v["peak_rss_mb"] for v in runs])
        empty = median([v["empty_peak_rss_mb"] for v in runs])
        self.add(f"bytes per row, heap ({label})", per_row, "B", "", None, None, "", None)
        self.add(f"bytes per row, resident ({label})", rss_row, "B", "target", target,
                 rss_row / target, f"<= {target:.0f} B", rss_row <= target)
        self.add(f"peak RSS with the list ({label})", peak, "MB",
                 "peak RSS, empty list", empty, peak / empty, "(for reference)", None)


# --- Output -------------------------------------------------------------------

def fmt(value, unit=""):
    if value is None:
        return ""
    if unit == "B":
        return f"{value:.0f} B"
    if unit == "MB":
        return f"{value:.1f} MB"
    if unit == "ms":
        return f"{value:.1f} ms"
    return f"{value:.2f}"


def table(rows):
    head = ("figure", "Tolvane", "yardstick", "value", "ratio", "target", "met")
    lines = [head]
    for figure, value, unit, yardstick, yard, ratio, target, met in rows:
        yard_unit = "B" if unit == "B" else ("MB" if unit == "MB" else "ms")
        lines.append((figure, fmt(value, unit), yardstick, fmt(yard, yard_unit),
                      "" if ratio is None else f"{ratio:.2f}x", target or "",
                      "" if met is None else ("yes" if met else "NO")))
    return lines


def markdown_table(lines):
    def row(cells):
        return "| " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |"
    out = [row(lines[0]), "|" + "---|" * len(lines[0])]
    out += [row(line) for line in lines[1:]]
    return "\n".join(out)


def text_table(lines):
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    return "\n".join("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip()
                     for line in lines)


HEADER_HOW = (
    "- .h from outside: `ui_bench.py header` starts the program (no accessibility bridge), "
    "imports the library through \"..\", then runs the \".h\" command "
    f"{HEADER_RUNS} times in that window: \".h\" clicked, the header's path typed into "
    "\"Open C header\", its windows still for 300 ms, Return sent by `bench_drawn_watch "
    "--key Return PID WINDOW AREA`, which counts only the drawings into the function list's "
    "area of the main window (the \"Info\" box after it, and the \".h\" button's redraw as "
    "the box takes the focus, do not count); the figure is the first run, from the Return "
    "to the last drawing before 3 s of stillness; the yardstick is the C header "
    "figure's. The resident set is read from /proc before the first run (after the import, "
    "whose chooser has set up what every file chooser shares) and after each run, its box "
    "dismissed. The parts: `tolvane_bench header-window LIB H` imports the library into the "
    "real main window, reads the header, and times the changes written as the command writes "
    "them (FillFromCHeader::fill: FunctionList::setRowTexts, one batch, and the declarations "
    "kept) and the list until painted; Tolvane's own part is from the reader's answer read to "
    "its last byte (CHeaderFill::Filling::answered) to the painted list: the rest of the answer "
    "decoded, what the list keeps of it, the changes written and painted (the rows' changes are "
    "worked out as soon as the answer has told every function, while the reader reads the "
    "constants; a whole answer does not wait for the reader's exit).")


def real_libraries(notes):
    """The real libraries that the machine has, as (label, path); a note in
    `notes` for each that it lacks."""
    real = []
    arch = "/usr/lib/x86_64-linux-gnu"
    for label, names in (("libz", ["libz.so.1"]), ("libgtk-x11-2.0", ["libgtk-x11-2.0.so.0"]),
                         ("libLLVM-14", ["libLLVM-14.so.1"]), ("libLLVM-15", ["libLLVM-15.so.1"])):
        version = label.partition("-")[2] if label.startswith("libLLVM") else None
        folders = [arch] + ([f"/usr/lib/llvm-{version}/lib"] if version else [])
        found = next((os.path.join(folder, name) for folder in folders for name in names
                      if os.path.exists(os.path.join(folder, name))), None)
        if found:
            real.append((label, found))
        else:
            notes.append(f"{label} is not measured: no {names[0]} in " + " or ".join(folders))
    return real


def samples_text(figure, values):
    """A figure's samples, one decimal each; the CPU ratios, which lie well
    below one, with two."""
    digits = 2 if "CPU ratio" in figure else 1
    return ", ".join(f"{v:.{digits}f}" for v in values)


def a11y_figures(bench, largest, llvm14):
    """The accessibility figures: the largest generated library, and
    libLLVM-14 (where the machine has it) with its runs spaced too."""
    bench.a11y_figure(shape_label(GENERATED[-1], "stripped"), largest, GENERATED[-1],
                      A11Y_CELLS["largest"])
    if llvm14:
        bench.a11y_figure("libLLVM-14", llvm14, bench.rows_of(llvm14), A11Y_CELLS["libLLVM-14"],
                          A11Y_SPACING_S)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--results", default=os.path.join(HERE, "results.md"))
    parser.add_argument("--only", choices=("header", "startup", "a11y", "import", "reopen"),
                        help="measure these figures alone and print them; results.md is kept")
    parser.add_argument("--libraries", default="",
                        help="with --only import: the labels to import, separated by ';' "
                             "(all by default)")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("run_bench: needs an X display; use `make bench`")
    build = os.path.abspath(args.build)

    def shown(path):
        """Files in the build tree by their path in it, so that the results
        do not name the folders of the machine that ran them."""
        inside = os.path.relpath(path, build)
        return path if inside.startswith("..") else inside

    if args.only:
        bench = Bench(build, args.rounds)
        if args.only == "header":
            for label, lib, header in HEADERS:
                bench.header_figure(label, lib, header)
                bench.outside_header_figure(label, lib, header)
            bench.export_header_figure(*HEADERS[-1])
        elif args.only == "a11y":
            notes = []
            a11y_figures(bench, generated_library(os.path.join(build, "bench-cache"),
                                                  GENERATED[-1], "stripped"),
                         dict(real_libraries(notes)).get("libLLVM-14"))
            for note in notes:
                log(note)
        elif args.only == "reopen":
            notes = []
            llvm14 = dict(real_libraries(notes)).get("libLLVM-14")
            if not llvm14:
                raise SystemExit("run_bench: libLLVM-14 is not installed")
            bench.reopen_figure("libLLVM-14", llvm14)
        elif args.only == "import":
            notes = []
            cache = os.path.join(build, "bench-cache")
            wanted = [w.strip() for w in args.libraries.split(";") if w.strip()]
            generated = [
                (shape_label(n, shape), generated_library(cache, n, shape))
                for shape in SHAPES for n in GENERATED
                if not wanted or shape_label(n, shape) in wanted]
            everything = real_libraries(notes) + generated
            for note in notes:
                log(note)
            for label, lib in everything:
                if not wanted or label in wanted:
                    bench.outside_import_figure(label, lib, (label, lib) in generated)
        else:
            bench.startup_figure()
        print(text_table(table(bench.rows)))
        for figure, values in bench.samples.items():
            print(f"{figure}: " + samples_text(figure, values))
        return

    facts = machine_facts()
    notes = []
    cache = os.path.join(build, "bench-cache")
    real = real_libraries(notes)
    node, why = fetch_libnode(cache)
    if node:
        real.append(("libnode", node))
    else:
        notes.append(f"libnode.so.108 is not measured: {why}")
    for note in notes:
        log(note)
    generated = [(shape_label(n, shape), generated_library(cache, n, shape))
                 for shape in SHAPES for n in GENERATED]
    paths = dict(real + generated)
    llvm14 = paths.get("libLLVM-14")
    most_rows = node or llvm14 or real[-1][1]  # real names for clear, export and search
    largest_generated = shape_label(GENERATED[-1], "stripped")

    bench = Bench(build, args.rounds)
    for label, lib in real + generated:
        bench.outside_import_figure(label, lib, (label, lib) in generated)
    for label in ("libLLVM-14", largest_generated, shape_label(GENERATED[-1], "symtab"),
                  shape_label(GENERATED[-1], "data")):
        if label in paths:
            bench.parts_figure(label, paths[label])
    if llvm14:
        bench.reimport_figure(llvm14)
        bench.reopen_figure("libLLVM-14", llvm14)
    a11y_figures(bench, paths[largest_generated], llvm14)
    bench.startup_figure()
    bench.clear_figure(most_rows)
    bench.export_figure(most_rows)
    bench.export_header_figure(*HEADERS[-1])
    bench.search_figure(most_rows)
    bench.tick_figure(most_rows)
    bench.memory_figure(os.path.basename(most_rows), bench.memory_runs(most_rows),
                        TARGETS["bytes-per-row"])
    bench.memory_figure(largest_generated, bench.memory_runs(paths[largest_generated]),
                        TARGETS["bytes-per-row-1M"])
    for label, lib, header in HEADERS:
        if os.path.exists(lib) and os.path.exists(header):
            bench.header_figure(label, lib, header)
            bench.outside_header_figure(label, lib, header)
        else:
            notes.append(f"C header {label} is not measured: {lib} or {header} is missing")

    notes.append("noise: the same `readelf | cat` took from the fastest to the slowest "
                 "round " + "; ".join(f"{low:.0f} to {high:.0f} ms ({label})"
                                      for label, low, high in bench.spread) +
                 ". The machine is shared with other builds; the cores are pinned, the load on "
                 "them is not.")
    lines = table(bench.rows)
    print(text_table(lines))

    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    out = [
        "# Benchmark results",
        "",
        f"Written by `make bench` on {when}; medians of {args.rounds} rounds, each figure "
        "measured side by side with its yardstick in the same run (the order rotated every "
        "round). A ratio against a measured yardstick is the median of the rounds' own "
        "ratios; a ratio against a target is the median over the target.",
        "",
        f"- cores available to the run: {facts['cores_run']} (the machine has "
        f"{facts['cores_machine']}); CPU: {facts['cpu']}; the X server and its window "
        f"manager on " + (f"cores {os.environ['X_CPUS']} apart"
                          if os.environ.get("X_CPUS") else "the same cores"),
        f"- readelf: {facts['readelf']}",
        f"- GTK+: {facts['gtk']}; kernel {facts['kernel']}",
        f"- libraries: " + "; ".join(f"{label}: `{shown(lib)}`" for label, lib in real),
        f"- generated libraries, made in the build tree from an assembler file of "
        f"`.globl fN; .type fN,@function; fN: ret` lines: stripped, with only .dynsym; "
        f".symtab kept beside .dynsym, so that each function is listed twice; and mostly "
        f"data, stripped, 100k, 300k or 1M one-byte data objects (`.type dN,@object`) in "
        f".dynsym with one function for every {DATA_PER_FUNCTION} of them: " +
        ", ".join(f"`{shown(lib)}`" for _, lib in generated),
        f"- rows for clear and export: the function names of `{os.path.basename(most_rows)}`, "
        f"repeated up to {ROWS}; the header written is {bench.export_bytes / 1e6:.1f} MB",
        "",
        markdown_table(lines),
        "",
        "How each figure is taken:",
        "- import, as the user sees it: `ui_bench.py import` starts the program (no "
        "accessibility bridge), clicks \"..\", types the path into the \"Open SO-File\" "
        "chooser as the e2e tests do, waits until its windows have been still for 300 ms, and "
        "then `bench_drawn_watch --key Return` sends the Return through XTest and follows every "
        "drawing into the program's windows through X Damage; the figure is the time from the "
        "Return to the last drawing before a stillness that outlasts the listing (three times "
        "readelf's own time and 500 ms, at most 3 s: the list painted with its rows). The "
        "yardstick, in the same rounds, is `LC_ALL=C readelf -s -W -- LIB | cat` "
        "(cat's output to /dev/null) run by `sh`, from its start to its end. readelf's own "
        "start and exit come from runs of their own in the same rounds, with "
        "`bench_readelf_clock` first on the program's PATH: a static stand-in that notes "
        "readelf's start on the monotonic clock that the watch reads, forks a watch that "
        "notes its exit through a pidfd, and becomes the real readelf by exec (those runs' "
        "own Return-to-drawing figure is shown beside, for reference). "
        "A ratio is the median of the rounds' own ratios. The program's own CPU is read by "
        "the watch from the program's CPU clock (every thread, those ended included, user "
        "and system; not its children) just before the Return and at each drawing, the "
        "figure the span to the last drawing, in the plain runs; readelf's CPU, in the same "
        "rounds, is the rusage of `readelf -s -W -- LIB` reaped by the bench (wait4) while "
        "cat drains its output; the budget, at most "
        f"{TARGETS['import-cpu']:.2f}x, holds on the generated libraries, for reference "
        "elsewhere. `import-parts` times, for "
        "reference, the pieces of an import one after the other in the program: the reader "
        "(ListingReader, which runs readelf, reads and parses on its thread and hands the "
        "rows over), the view laid out ahead for that many rows, the rows handed over, the "
        "painting; in the import the first two overlap. Each piece is also shown as the "
        "program's CPU (every thread) beside readelf's CPU in the reader (reaped, from "
        "RUSAGE_CHILDREN), and the pieces' CPU together; reading readelf's pipe alone "
        "as the import reads it (ChildProcess::readOutput, without parsing) for comparison.",
        f"- {REIMPORTS} imports: `tolvane_bench reimport` imports the library {REIMPORTS} "
        "times into one window and reads the resident set (as it is, not trimmed) after each "
        f"import has been painted; {MEMORY_ROUNDS} runs, each listed in the samples, the "
        "figures their medians.",
        "- accessibility: `ui_bench.py a11y` under dbus-run-session, with "
        "GTK_MODULES=gail:atk-bridge as the e2e tests run the program: the import of the "
        "largest generated library, and of libLLVM-14, through the chooser; a Down key in the list (after a "
        "click on row 1), until the last drawing and until AT-SPI reports the moved "
        "selection (medians of 5; the key sent through XTest, and the time that reading the "
        "selection takes by itself shown beside it); "
        f"{A11Y_CELLS['largest']} (largest) or {A11Y_CELLS['libLLVM-14']} (libLLVM-14) cells "
        "read through AT-SPI (Table.getAccessibleAt and the name), four runs one after the "
        "other over the next rows; on libLLVM-14 then four more runs over the rows after "
        f"those, each after {A11Y_SPACING_S} s without a question. The bridge holds every "
        "object it hands out for about 15 s, for the client's next question, so runs read "
        "back to back pile up the cells of the runs before them (for reference); a person "
        "moving through the list with a screen reader reads far fewer than 1,500 cells a "
        f"second, and runs {A11Y_SPACING_S} s apart, beyond that hold, read as they do: the "
        f"goal, the fourth spaced run within {TARGETS['a11y-spaced']:.2f}x of the first, is "
        "theirs. Alt+F4 to the end of the process. One run per bench.",
        f"- start-up, over {STARTUP_ROUNDS} rounds: `bench_drawn_watch` starts the program and "
        "follows every drawing into "
        "its top-level window through the X Damage extension; drawn is the last drawing "
        f"before {QUIET_MS} ms of stillness, timed from just before the exec. Both programs "
        "run under the same Xvfb and openbox. The bare window holds the same nine controls "
        "at the same places in the same font, and nothing behind them.",
        "- clear: FunctionList::clear of 50,000 shown rows, one of them selected and all "
        "ticked; then until the empty list is painted.",
        "- export: FunctionList::rows, HeaderBuilder::build, HeaderBuilder::encode and "
        "HeaderFile::write into /tmp, as the Export command runs them after its save dialog.",
        "- export with a header: `tolvane_bench export-header 50000 LIB H` fills LIB's rows "
        "from H (CHeaderFill::fill), repeats them up to 50,000 ticked rows, binds every one H "
        "declares with its comment and the header block, and times HeaderBuilder::build and "
        "HeaderBuilder::encode; the kept figure is the heap in use with only the fill's "
        "declarations held (after malloc_trim), above before the fill.",
        "- search: the list's search box opened on 1,000,000 shown rows and given a text that "
        "no name holds; then one more key typed at its end, timed until the list's search has "
        "tried the rows (only those found for the text before). For reference, the text typed "
        "into the empty box, which tries every row, and, with \"_\" typed, Down to the next "
        "row found.",
        "- tick: 100,000 of 1,000,000 shown rows selected, then a Space key sent to the list, "
        "timed until every selected row is ticked and until the list is painted.",
        f"- memory: `tolvane_bench import LIB` ({MEMORY_ROUNDS} runs) creates the real main "
        "window, runs MainWindow::setPathField, SymbolImporter::importFromPathField and the "
        "main loop until the list is painted; heap in use (mallinfo2) and resident set (after "
        "malloc_trim) after the import and painting, minus the same with the empty list drawn, divided by the rows; "
        "peak RSS from getrusage. The target on the generated library is the resident bytes "
        "per row measured there before the list's rows came from a flat model of their own.",
        "- C header: `tolvane_bench header LIB H` lists LIB's functions with readelf (not "
        "timed), then times CHeaderFill::fill of those rows from H in a fresh process: the "
        "pkg-config lookup, the header reader started (it loads libclang), the parse, its "
        "answer read back, the rows' changes and the message. "
        "The yardstick, `tolvane_bench clang-syntax LIB H`, runs `clang-14 -fsyntax-only "
        "-x c -ferror-limit=0 -I<H's folder> <the package's --cflags> H` from spawn to exit. The resident sets "
        "are read as they are, untrimmed: after the first fill against before it, and after "
        "a second against after the first (the second takes the first one's place, whose "
        "declarations are dropped, as in the list); libclang lives in the reader's process "
        "alone.",
        HEADER_HOW,
    ]
    if notes:
        out += ["", "Notes:"] + [f"- {note}" for note in notes]
    out += ["", "Samples (ms unless named otherwise):"]
    for figure, values in bench.samples.items():
        out.append(f"- {figure}: " + samples_text(figure, values))
    with open(args.results, "w") as f:
        f.write("\n".join(out) + "\n")
    log(f"written to {args.results}")


if __name__ == "__main__":
    main()
