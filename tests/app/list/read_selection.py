"""Reads a program's list selection through AT-SPI, as a screen reader does.

    read_selection.py PID ROW...

Finds the one table of the process PID and prints the number of selected
rows (Table.nSelectedRows), then, for each ROW in the order given, one line:
the row, whether the table says it is selected (isRowSelected), whether its
name cell is in the selected state, and its tick. Exits 1 when no table is
found within 30 seconds.
"""
import sys
import time

import pyatspi

from read_cells import find_table


def describe(table, row):
    cell = table.queryTable().getAccessibleAt(row, 0)
    toggle, name = cell.getChildAtIndex(0), cell.getChildAtIndex(1)
    selected = table.queryTable().isRowSelected(row)
    shown = pyatspi.STATE_SELECTED in name.getState().getStates()
    ticked = pyatspi.STATE_CHECKED in toggle.getState().getStates()
    return (f"{row} {'selected' if selected else 'unselected'} "
            f"{'shown-selected' if shown else 'shown-unselected'} "
            f"{'ticked' if ticked else 'unticked'}")


def main():
    pid, rows = int(sys.argv[1]), [int(row) for row in sys.argv[2:]]
    deadline = time.monotonic() + 30
    table = find_table(pid)
    while table is None and time.monotonic() < deadline:
        time.sleep(0.1)
        table = find_table(pid)
    if table is None:
        sys.exit("read_selection.py: no table in process %d" % pid)
    print(f"selected rows {table.queryTable().nSelectedRows}", flush=True)
    for row in rows:
        print(describe(table, row), flush=True)


if __name__ == "__main__":
    main()
