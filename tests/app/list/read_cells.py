"""Reads rows of a program's list through AT-SPI, as a screen reader does.

    read_cells.py PID ROW...

Finds the one table of the process PID and prints, for each ROW in the
order given, one line: the row, its tick, the texts of its three cells, and
the index each cell gives as its place in the table. Exits 1 when no table
is found within 30 seconds.
"""
import sys
import time

import pyatspi


def find_table(pid):
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != pid:
            continue
        stack = [application]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            if node.getRole() == pyatspi.ROLE_TABLE:
                return node  # its cells are read through the table, never walked
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    return None


def describe(table, row):
    cells = [table.queryTable().getAccessibleAt(row, column) for column in range(3)]
    toggle, name = cells[0].getChildAtIndex(0), cells[0].getChildAtIndex(1)
    ticked = pyatspi.STATE_CHECKED in toggle.getState().getStates()
    indexes = ",".join(str(cell.getIndexInParent()) for cell in cells)
    return (f"{row} {'ticked' if ticked else 'unticked'} {name.name} {cells[1].name} "
            f"{cells[2].name} @{indexes}")


def main():
    pid, rows = int(sys.argv[1]), [int(row) for row in sys.argv[2:]]
    deadline = time.monotonic() + 30
    table = find_table(pid)
    while table is None and time.monotonic() < deadline:
        time.sleep(0.1)  # the program registers with the bus on its own time
        table = find_table(pid)
    if table is None:
        sys.exit("read_cells.py: no table in process %d" % pid)
    for row in rows:
        print(describe(table, row), flush=True)


if __name__ == "__main__":
    main()
