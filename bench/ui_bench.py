#!/usr/bin/python3
"""The figures that are taken from outside the program, as a person meets
them, printed as key=value lines for run_bench.py. Needs an X server with a
window manager (scripts/run-in-x) and bench_drawn_watch.

  ui_bench.py import WATCH TOLVANE LIB [READELF_CLOCK_DIR]
      The import as a person starts it: ".." clicked, the path typed into
      the "Open SO-File" chooser, and once the windows are still, Return
      sent; return_ms is the time from the Return to the program's last
      drawing (the painted list), and cpu_ms the CPU time the program used
      over that time (every thread, user and system; readelf, its child,
      not counted). No accessibility bridge. With the folder
      of bench_readelf_clock, which then stands in for readelf, also
      readelf_ms (its start to its exit), return_to_readelf_ms and
      exit_to_drawn_ms (readelf's exit to the last drawing).
  ui_bench.py a11y WATCH TOLVANE LIB ROWS CELLS [SPACING_S]
      The same import with the accessibility bridge loaded (run it inside
      dbus-run-session), then: key_ms, the median time from a Down key in
      the list to its last drawing; key_answered_ms, from a Down key until
      the selection read through AT-SPI has moved, and selection_query_ms,
      the time that reading the selection takes by itself; read_N_ms, the time to read the names
      of the N-th run of CELLS cells through AT-SPI, row after row, the runs
      back to back; with SPACING_S, spaced_read_N_ms, four more runs over
      the next rows, each after SPACING_S seconds without a question;
      close_ms, from Alt+F4 to the end of the process.
  ui_bench.py header WATCH TOLVANE LIB HEADER RUNS
      LIB imported as above, then the ".h" command RUNS times in the same
      window: ".h" clicked, HEADER typed into the "Open C header" chooser,
      Return sent; header_N_ms is the time from the Return of the N-th run
      to the last drawing into the function list's area of the main window
      (the painted list; the "Info" box that follows and what its taking
      the focus redraws do not count; a run that fills nothing paints no
      list and tells nothing of the reading), rss_kb_0 the resident set
      before the first run and rss_kb_N after the N-th, its box dismissed.
      No accessibility bridge.
"""

import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e"))
import harness  # noqa: E402  the e2e tests' X and AT-SPI helpers

QUIET_MS = 400  # stillness after the last drawing that ends a figure
# While readelf lists, nothing is drawn: the stillness that ends an import
# must be longer than the longest listing (1M functions with .symtab kept
# take readelf about two seconds).
IMPORT_QUIET_MS = 3000
# run_bench.py sets a shorter stillness for a library it knows to list
# quickly (three times readelf's own time and more).
IMPORT_QUIET_MS = int(os.environ.get("BENCH_IMPORT_QUIET_MS", IMPORT_QUIET_MS))
SETTLE_MS = 300  # stillness awaited before a key is sent
READ_RUNS = 4


class Keyboard:
    """Key taps through XTest on the display of $DISPLAY."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display for XTest")

    def tap(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


def watch_values(watcher, *args):
    """bench_drawn_watch's key=value lines."""
    done = subprocess.run([watcher, *map(str, args)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"bench_drawn_watch failed: {done.stderr.strip()}")
    if os.environ.get("BENCH_DRAWN_VERBOSE"):
        sys.stderr.write(done.stderr)  # every drawing, as the watch logged it
    values = {}
    for line in done.stdout.splitlines():
        key, _, value = line.partition("=")
        values[key] = float(value)
    return values


def watch(watcher, *args):
    return watch_values(watcher, *args)["drawn_ms"]


def print_value(key, value):
    print(f"{key}={value:.3f}", flush=True)


# The ".h" command blocks the program while it reads the header: the
# stillness that ends it must be longer than the longest reading.
HEADER_QUIET_MS = 3000
# Where the function list lies in the main window: x,y,width,height.
LIST_AREA = "5,75,490,250"


def type_path_in_chooser(watcher, pid, path, title="Open SO-File"):
    """Waits for the chooser, types `path` as the e2e tests do, and waits
    until the chooser has done with it (its own check, the completion)."""
    chooser = harness.wait_window(title)
    harness.wait_active(chooser, "the chooser")
    harness.type_text("/")
    harness.key("ctrl+l")
    harness.key("ctrl+a")
    harness.type_text(path)
    watch(watcher, SETTLE_MS, "--still", pid)


def start_plain(binary, env_over=None):
    env = dict(os.environ)
    env.pop("GTK_MODULES", None)
    env["NO_AT_BRIDGE"] = "1"
    env.update(env_over or {})
    return subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def import_through_chooser(watcher, process, lib):
    """Once the started program's window is still: "..", `lib` typed, Return.
    Returns the main window's X id and the time from the Return to the last
    drawing."""
    window = harness.wait_window("Tolvane")
    harness.wait_active(window, "the main window")
    watch(watcher, SETTLE_MS, "--still", process.pid)
    harness.click_in(window, 475, 37)  # the ".." button
    type_path_in_chooser(watcher, process.pid, lib)
    return window, watch(watcher, IMPORT_QUIET_MS, "--key", "Return", process.pid)


def import_figure(watcher, binary, lib, readelf_clock=None):
    """With `readelf_clock`, the folder of bench_readelf_clock, readelf's own
    start and exit are noted too: readelf_ms, return_to_readelf_ms and
    exit_to_drawn_ms."""
    with tempfile.TemporaryDirectory(prefix="tolvane-bench-") as scratch:
        clock_log = os.path.join(scratch, "readelf-clock")
        env = {}
        if readelf_clock:
            env = {"PATH": readelf_clock + ":" + os.environ["PATH"],
                   "BENCH_READELF_CLOCK": clock_log}
        process = start_plain(binary, env)
        try:
            window = harness.wait_window("Tolvane")
            harness.wait_active(window, "the main window")
            watch(watcher, SETTLE_MS, "--still", process.pid)
            harness.click_in(window, 475, 37)  # the ".." button
            type_path_in_chooser(watcher, process.pid, lib)
            seen = watch_values(watcher, IMPORT_QUIET_MS, "--key", "Return", process.pid)
            print_value("return_ms", seen["drawn_ms"])
            if "cpu_drawn_ns" in seen:
                print_value("cpu_ms", (seen["cpu_drawn_ns"] - seen["cpu_start_ns"]) * 1e-6)
            if process.poll() is not None:
                raise RuntimeError("tolvane ended during the import")
        finally:
            process.kill()
            process.wait()
        if readelf_clock:
            if not os.path.exists(clock_log):
                raise RuntimeError("readelf had not ended by the last drawing: the stillness "
                                   "awaited was too short")
            with open(clock_log) as f:
                clock = dict((k, float(v)) for k, _, v in
                             (line.strip().partition("=") for line in f) if v)
            if clock["exit_ns"] > seen["drawn_ns"]:
                raise RuntimeError("readelf ended after the last drawing: the list was never "
                                   "drawn, or the stillness awaited was too short")
            ms = 1e-6
            print_value("readelf_ms", (clock["exit_ns"] - clock["start_ns"]) * ms)
            print_value("return_to_readelf_ms", (clock["start_ns"] - seen["start_ns"]) * ms)
            print_value("exit_to_drawn_ms", (seen["drawn_ns"] - clock["exit_ns"]) * ms)


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return float(line.split()[1])
    raise RuntimeError(f"no VmRSS for process {pid}")


def header_figure(watcher, binary, lib, header, runs):
    process = start_plain(binary)
    try:
        window, _ = import_through_chooser(watcher, process, lib)
        print_value("rss_kb_0", resident_kb(process.pid))
        for run in range(1, runs + 1):
            harness.wait_active(window, "the main window")
            harness.click_in(window, 190, 342)  # the ".h" button
            type_path_in_chooser(watcher, process.pid, header, "Open C header")
            print_value(f"header_{run}_ms", watch(watcher, HEADER_QUIET_MS, "--key", "Return",
                                                  process.pid, window, LIST_AREA))
            box = harness.wait_window("Info")
            harness.wait_active(box, "the Info box")
            harness.key("Return")
            harness.wait_window_gone("Info")
            watch(watcher, SETTLE_MS, "--still", process.pid)
            print_value(f"rss_kb_{run}", resident_kb(process.pid))
        if process.poll() is not None:
            raise RuntimeError("tolvane ended during the header command")
    finally:
        process.kill()
        process.wait()


def a11y_figure(watcher, binary, lib, rows, cells, spacing_s=0.0):
    harness.pyatspi.Registry.getDesktop(0)  # the bus up before the program
    with tempfile.TemporaryDirectory(prefix="tolvane-bench-") as scratch:
        tolvane = harness.Tolvane(binary, scratch, os.path.join(scratch, "stderr"))
        try:
            tolvane.attach()
            harness.wait_active(tolvane.window, "the main window")
            tolvane.press("..")
            type_path_in_chooser(watcher, tolvane.process.pid, lib)
            print_value("return_ms", watch(watcher, IMPORT_QUIET_MS, "--key", "Return",
                                           tolvane.process.pid))
            harness.wait_until(lambda: tolvane.row_count() == rows, f"{rows} rows",
                               timeout=300)

            tolvane.select(1)
            keys = [watch(watcher, QUIET_MS, "--key", "Down", tolvane.process.pid)
                    for _ in range(5)]
            print_value("key_ms", statistics.median(keys))
            # The same key until the program answers again: the selection it
            # reports through AT-SPI has moved. The key goes out through
            # XTest from here, so that no helper's start-up is timed; the
            # query's own time is taken apart, while nothing else happens.
            keyboard = Keyboard()
            answered, queries = [], []
            for step in range(5):
                started = time.monotonic()
                expected = tolvane.selected_row() + 1
                queries.append((time.monotonic() - started) * 1000)
                started = time.monotonic()
                keyboard.tap("Down")
                while tolvane.selected_row() != expected:
                    pass
                answered.append((time.monotonic() - started) * 1000)
            print_value("key_answered_ms", statistics.median(answered))
            print_value("selection_query_ms", statistics.median(queries))

            table = tolvane.table().queryTable()
            per_row = 3
            rows_per_run = cells // per_row

            def read_run(first):
                started = time.monotonic()
                for row in range(first, first + rows_per_run):
                    for column in range(per_row):
                        table.getAccessibleAt(row, column).name
                return (time.monotonic() - started) * 1000

            for run in range(READ_RUNS):
                print_value(f"read_{run + 1}_ms", read_run(run * rows_per_run))
            if spacing_s:
                # The bridge holds every object it hands out for a while
                # after the answer, for the client's next question; a person
                # moving through the list asks far more slowly than a run
                # reads. Each spaced run waits out that hold, the first one
                # the hold of the runs above too. Nothing to await here but
                # the clock: what the bridge holds cannot be seen from outside.
                for run in range(READ_RUNS):
                    time.sleep(spacing_s)
                    print_value(f"spaced_read_{run + 1}_ms",
                                read_run((READ_RUNS + run) * rows_per_run))

            tolvane.close_main_window()
            started = time.monotonic()
            tolvane.wait_exit(timeout=300)
            print_value("close_ms", (time.monotonic() - started) * 1000)
        finally:
            tolvane.stop()


def main():
    if len(sys.argv) in (5, 6) and sys.argv[1] == "import":
        import_figure(*sys.argv[2:])
    elif len(sys.argv) == 7 and sys.argv[1] == "header":
        header_figure(*sys.argv[2:6], int(sys.argv[6]))
    elif len(sys.argv) in (7, 8) and sys.argv[1] == "a11y":
        a11y_figure(*sys.argv[2:5], int(sys.argv[5]), int(sys.argv[6]),
                    *(float(spacing) for spacing in sys.argv[7:]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
