"""Drives the installed tolvane from outside, as a person does.

The scenarios run in an X server with a window manager of their own (see
scripts/run-in-x) and inside a D-Bus session (dbus-run-session), so that the
program's accessibility bridge can be read: xdotool moves the pointer and
types, AT-SPI tells what the windows show, and files are read directly.

Every wait polls a condition with a time bound; nothing sleeps for a fixed
time when there is something to wait for.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import pyatspi
from gi.repository import GLib

POLL = 0.05  # seconds between two looks at a condition
WAIT = 20.0  # default bound of a wait; the suite normally needs a fraction


class Failure(Exception):
    """A scenario's expectation that did not hold."""


class ProgramEnded(Failure):
    """The program is gone: no wait for one of its windows can succeed."""


def wait_until(condition, what, timeout=WAIT, seen=None):
    """Polls `condition` until it returns a true value, which is returned.

    Errors from the accessibility bus while a window is being built or torn
    down count as "not yet"; the last one is reported on timeout, with what
    `seen()` tells of the state then.
    """
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except ProgramEnded:
            raise
        except (GLib.Error, LookupError, RuntimeError, Failure,
                subprocess.CalledProcessError) as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            if seen:
                try:
                    detail += f"; seen: {seen()}"
                except Exception as error:
                    detail += f"; nothing to see: {error}"
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(POLL)


def expect(condition, message):
    if not condition:
        raise Failure(message)


# --- The X server, through xdotool, xprop and xwininfo ------------------------------


def run(*command, check=True):
    """Runs a tool and returns its standard output as text."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, check=False)
    if check and result.returncode != 0:
        raise subprocess.CalledProcessError(result.returncode, command, result.stdout,
                                            result.stderr)
    return result.stdout


def xdotool(*args):
    return run("xdotool", *[str(arg) for arg in args])


def visible_windows(title):
    """X ids of the visible windows whose title is exactly `title`."""
    out = run("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$",
              check=False)
    return [int(line) for line in out.split()]


def wait_window(title, timeout=WAIT):
    """Waits for one visible window titled `title` and returns its X id."""
    return wait_until(lambda: (visible_windows(title) or [None])[0],
                      f'the window "{title}"', timeout)


def wait_window_gone(title, timeout=WAIT):
    wait_until(lambda: not visible_windows(title), f'the window "{title}" to close', timeout)


def active_window():
    out = run("xdotool", "getactivewindow", check=False).strip()
    return int(out) if out else None


def wait_active(window, what):
    """Waits until the window manager has given `window` the keyboard focus."""
    wait_until(lambda: active_window() == window, f"{what} to have the keyboard focus")


def click_in(window, x, y):
    """A real left click at (x, y) of the client area of `window`."""
    xdotool("mousemove", "--window", window, x, y, "click", 1)


def click_at(x, y):
    """A real left click at (x, y) of the screen."""
    xdotool("mousemove", x, y, "click", 1)


def key(*keys):
    xdotool("key", "--clearmodifiers", *keys)


def type_text(text):
    xdotool("type", "--delay", 12, text)


def client_geometry(window):
    """(x, y, width, height) of the client area on the screen."""
    out = run("xwininfo", "-id", str(window))
    values = {}
    for name, pattern in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                          ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                          ("w", r"Width:\s+(\d+)"), ("h", r"Height:\s+(\d+)")):
        match = re.search(pattern, out)
        if not match:
            raise Failure(f"xwininfo gave no {name} for window {window}:\n{out}")
        values[name] = int(match.group(1))
    return values["x"], values["y"], values["w"], values["h"]


def cardinals(window, atom):
    """The CARDINAL values of a window property, or [] when it is not set."""
    out = run("xprop", "-id", str(window), atom, check=False)
    if "=" not in out:
        return []
    return [int(value) for value in out.split("=", 1)[1].replace(",", " ").split()]


def frame_extents(window):
    """(left, right, top, bottom) of the decorations the window manager drew."""
    values = cardinals(window, "_NET_FRAME_EXTENTS")
    if len(values) != 4:
        raise Failure(f"window {window} has no _NET_FRAME_EXTENTS")
    return tuple(values)


def frame_geometry(window):
    """(x, y, width, height) of the window with its frame, on the screen."""
    x, y, width, height = client_geometry(window)
    left, right, top, bottom = frame_extents(window)
    return x - left, y - top, width + left + right, height + top + bottom


def allowed_actions(window):
    out = run("xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS")
    return set(re.findall(r"_NET_WM_ACTION_[A-Z_]+", out))


def screen_size():
    out = run("xwininfo", "-root")
    return (int(re.search(r"Width:\s+(\d+)", out).group(1)),
            int(re.search(r"Height:\s+(\d+)", out).group(1)))


def screenshot(path, window=None):
    """Saves the screen, or one window with its frame, as a PNG file."""
    if window is None:
        run("import", "-window", "root", path)
        return
    x, y, width, height = frame_geometry(window)
    run("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", path)


# --- Tolvane's windows, through AT-SPI ----------------------------------------------


def states(accessible):
    return set(accessible.getState().getStates())


def is_sensitive(accessible):
    return pyatspi.STATE_SENSITIVE in states(accessible)


def action_names(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def descendants(accessible, role=None, name=None):
    """Every descendant of `accessible` with the role and name given, in tree order.

    The function list's cells are not walked: they are read through its
    table interface.
    """
    found = []
    stack = [accessible]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        if node is not accessible and (role is None or node.getRole() == role) and (
                name is None or node.name == name):
            found.append(node)
        if node.getRole() == pyatspi.ROLE_TABLE:
            continue
        stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
    return found


def only(items, what):
    if len(items) != 1:
        raise Failure(f"expected one {what}, found {len(items)}")
    return items[0]


class Tolvane:
    """One run of the installed program, with its accessible tree."""

    def __init__(self, binary, cwd, stderr_path, path_env=None, args=()):
        """Starts the program; attach() waits for its window."""
        env = dict(os.environ)
        env.pop("NO_AT_BRIDGE", None)
        env["GTK_MODULES"] = "gail:atk-bridge"
        if path_env is not None:
            env["PATH"] = path_env
        self.stderr_path = stderr_path
        self._stderr = open(stderr_path, "wb")
        self.process = subprocess.Popen([binary, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self._stderr)

    def attach(self):
        self.app = wait_until(self._find_app, "Tolvane on the accessibility bus")
        self.window = wait_window("Tolvane")
        self.frame = wait_until(lambda: self.toplevel("Tolvane"), "the main window's accessible")

    def _find_app(self):
        self.check_running()
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def check_running(self):
        if self.process.poll() is not None:
            raise ProgramEnded(f"tolvane ended early with status {self.process.returncode}")

    # Windows -----------------------------------------------------------------

    def toplevel(self, title):
        """The accessible of the program's window titled `title`, or None.

        The newest one wins: a box of the same title that was just closed
        can linger on the bus for a moment.
        """
        for i in reversed(range(self.app.childCount)):
            child = self.app.getChildAtIndex(i)
            if child is not None and child.name == title and {
                    pyatspi.STATE_VISIBLE, pyatspi.STATE_SHOWING} <= states(child):
                return child
        return None

    def shown_titles(self):
        """The titles of the program's windows that its accessible tree reports shown, sorted."""
        titles = []
        for i in range(self.app.childCount):
            child = self.app.getChildAtIndex(i)
            if child is not None and {pyatspi.STATE_VISIBLE,
                                      pyatspi.STATE_SHOWING} <= states(child):
                titles.append(child.name)
        return sorted(titles)

    def wait_toplevel(self, title):
        """Waits until `title` is shown and has the focus; (X id, accessible)."""
        window = wait_until(lambda: self.check_running() or (visible_windows(title) or [None])[0],
                            f'the window "{title}"')
        accessible = wait_until(lambda: self.check_running() or self.toplevel(title),
                                f'the accessible of "{title}"')
        wait_active(window, f'"{title}"')
        return window, accessible

    def box_text(self, box):
        """The message of a message box or input box: its labels, joined."""
        return "\n".join(label.name for label in descendants(box, pyatspi.ROLE_LABEL))

    def take_message(self, title):
        """Waits for the message box `title`, presses its OK and returns its text."""
        _, box = self.wait_toplevel(title)
        text = self.box_text(box)
        self.dismiss(title, box)
        return text

    def wait_message(self, title, text):
        """Waits for the message box `title`, checks its text and presses its OK."""
        self.wait_toplevel(title)
        shown = []

        def says_it():
            box = self.toplevel(title)
            shown[:] = [self.box_text(box) if box else None]
            return box if shown[0] == text else None

        try:
            box = wait_until(says_it, f'the box "{title}" to say {text!r}')
        except ProgramEnded:
            raise
        except Failure:
            raise Failure(f'the box "{title}" says {shown[0]!r}, expected {text!r}') from None
        self.dismiss(title, box)

    def dismiss(self, title, box):
        """Clicks the one button of a message box and waits until it has gone."""
        ok = only(descendants(box, pyatspi.ROLE_PUSH_BUTTON), f'button in "{title}"')
        self.click_accessible(ok)
        wait_window_gone(title)

    # Controls of the main window -------------------------------------------------

    def button(self, label, within=None):
        return only(descendants(within or self.frame, pyatspi.ROLE_PUSH_BUTTON, label),
                    f'button "{label}"')

    def enabled_buttons(self):
        """The labels of the main window's buttons mapped to their enabled state."""
        return {button.name: is_sensitive(button)
                for button in descendants(self.frame, pyatspi.ROLE_PUSH_BUTTON)}

    def wait_buttons(self, expected, when):
        wait_until(lambda: self.enabled_buttons() == expected,
                   f"the buttons {when} to be {expected}", seen=self.enabled_buttons)

    def path_field(self):
        entry = only(descendants(self.frame, pyatspi.ROLE_TEXT), "path field")
        return entry.queryText().getText(0, -1)

    def click_accessible(self, accessible):
        """Clicks the middle of a control with the real pointer."""
        x, y, width, height = self.extents(accessible)
        if width <= 0 or height <= 0 or x < 0 or y < 0:
            raise Failure(f'"{accessible.name}" ({accessible.getRoleName()}) is not on the screen')
        click_at(x + width // 2, y + height // 2)

    @staticmethod
    def extents(accessible):
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    # The function list -------------------------------------------------------------

    def table(self):
        return only(descendants(self.frame, pyatspi.ROLE_TABLE), "function list")

    def row_count(self):
        return self.table().queryTable().nRows

    def cell(self, row, column):
        return self.table().queryTable().getAccessibleAt(row, column)

    def _name_and_toggle(self, row):
        cell = self.cell(row, 0)
        parts = [cell.getChildAtIndex(i) for i in range(cell.childCount)]
        # Both parts are table cells; the check box is the one that toggles.
        toggle = [part for part in parts if "toggle" in action_names(part)]
        text = [part for part in parts if "toggle" not in action_names(part)]
        if len(toggle) != 1 or len(text) != 1:
            raise Failure(f"row {row}: unexpected cell parts {[p.getRoleName() for p in parts]}")
        return text[0], toggle[0]

    def row(self, row):
        """(ticked, function, parameters, return type) of one row."""
        text, toggle = self._name_and_toggle(row)
        return (pyatspi.STATE_CHECKED in states(toggle), text.name, self.cell(row, 1).name,
                self.cell(row, 2).name)

    def rows(self):
        return [self.row(i) for i in range(self.row_count())]

    def names(self):
        return [self._name_and_toggle(i)[0].name for i in range(self.row_count())]

    def index_of(self, name):
        names = self.names()
        expect(names.count(name) == 1, f"{name} is listed {names.count(name)} times")
        return names.index(name)

    def wait_rows(self, count, what):
        return wait_until(lambda: self.row_count() == count, f"{count} rows {what}",
                          seen=self.rows)

    def on_screen(self, accessible):
        """Whether `accessible` lies wholly inside the function list's area."""
        x, y, width, height = self.extents(accessible)
        left, top, table_width, table_height = self.extents(self.table())
        return (width > 0 and height > 0 and left <= x and x + width <= left + table_width
                and top <= y and y + height <= top + table_height)

    def _search_shown(self):
        """Whether the list's search entry is up (a window of its own)."""
        return any(child is not None and child.getRole() == pyatspi.ROLE_WINDOW
                   and pyatspi.STATE_SHOWING in states(child)
                   for child in (self.app.getChildAtIndex(i) for i in range(self.app.childCount)))

    def show_row(self, row):
        """Brings `row` into view as a person does when it is not: the list
        clicked, its name typed into the list's search, Down until the
        search is on that row, Escape."""
        text, _ = self._name_and_toggle(row)
        if self.on_screen(text):
            return
        name = text.name

        def match_selected(other_than=None):
            """The selected row once it is another than `other_than` and its
            name holds `name` (the search has taken the typed text)."""
            selected = self.selected_row()
            if selected is None or selected == other_than:
                return None
            held = name.lower() in self._name_and_toggle(selected)[0].name.lower()
            return selected + 1 if held else None  # row 0 is a true value too

        x, y, width, height = self.extents(self.table())
        click_at(x + width // 2, y + height // 2)
        wait_until(lambda: self.selected_row() is not None, "a row selected by the click")
        type_text(name)
        selected = wait_until(match_selected, f"the search to select a row holding {name!r}") - 1
        for _ in range(self.row_count()):
            if selected == row:
                break
            key("Down")
            selected = wait_until(lambda: match_selected(selected),
                                  f"Down to the next row holding {name!r}") - 1
        key("Escape")
        wait_until(lambda: not self._search_shown(), "the search entry to close")
        expect(self.on_screen(self._name_and_toggle(row)[0]), f"row {row} was not brought into view")

    def click_tick(self, row):
        """Clicks the check box of `row` and waits until its tick has flipped."""
        self.show_row(row)
        before = self.row(row)[0]
        _, toggle = self._name_and_toggle(row)
        self.click_accessible(toggle)
        wait_until(lambda: self.row(row)[0] != before, f"the tick of row {row} to flip")

    def select(self, row):
        """Clicks the name of `row` and waits until the row is selected."""
        self.show_row(row)
        text, _ = self._name_and_toggle(row)
        self.click_accessible(text)
        wait_until(lambda: self.selected_row() == row, f"row {row} to be selected")

    def selected_row(self):
        """The index of the selected row, or None."""
        rows = self.table().queryTable().getSelectedRows()
        return rows[0] if len(rows) == 1 else None

    def wait_cell(self, row, column, text):
        wait_until(lambda: self.cell(row, column).name == text,
                   f"row {row}, column {column} to read {text!r}", seen=self.rows)

    # What a person does ------------------------------------------------------------

    def press(self, label, within=None):
        """Clicks a button once it is enabled."""
        button = self.button(label, within)
        wait_until(lambda: is_sensitive(button), f'"{label}" to be enabled')
        self.click_accessible(button)

    def choose_file(self, path, before_open=None, button="..", title="Open SO-File"):
        """Presses `button`, types `path` into the open dialog `title` and opens it.

        `before_open` runs when the path is typed, before Return. Returns
        before the command goes on: it may show a message box. A chooser may
        start in "Recently Used", where the first "/" only switches mode; the
        keys below work from every state.
        """
        self.press(button)
        self.wait_toplevel(title)
        type_text("/")
        key("ctrl+l")
        key("ctrl+a")
        type_text(path)
        if before_open:
            before_open()
        key("Return")
        wait_window_gone(title)

    def choose_header(self, path):
        """Presses ".h" and opens `path` in the "Open C header" dialog."""
        self.choose_file(path, button=".h", title="Open C header")

    def import_library(self, path, rows):
        """Chooses `path` and waits until the list holds `rows` rows."""
        self.choose_file(path)
        self.wait_rows(rows, f"after importing {path}")

    def edit_parameters(self, row):
        """Selects `row` and opens the input box; (X id, accessible, entry)."""
        self.select(row)
        self.press("Parameter(s)")
        window, box = self.wait_toplevel("Edit parameters")
        entry = only(descendants(box, pyatspi.ROLE_TEXT), "entry of the input box")
        return window, box, entry

    def set_parameters(self, row, text):
        """Types `text` as the parameters of `row` and confirms with Return."""
        self.edit_parameters(row)
        key("ctrl+a")
        type_text(text)
        key("Return")
        wait_window_gone("Edit parameters")
        self.wait_cell(row, 1, text)

    def open_return_type(self, row):
        """Selects `row` and opens the return-type dialog; (X id, accessible)."""
        self.select(row)
        self.press("Return-Type")
        return self.wait_toplevel("Change type")

    def choose_return_type(self, dialog, word):
        """Picks `word` from the drop-down with the pointer."""
        combo = only(descendants(dialog, pyatspi.ROLE_COMBO_BOX), "drop-down")
        self.click_accessible(combo)
        item = wait_until(
            lambda: [item for item in descendants(combo, pyatspi.ROLE_MENU_ITEM, word)
                     if pyatspi.STATE_SHOWING in states(item)],
            f'"{word}" in the open drop-down')[0]
        self.click_accessible(item)
        wait_until(lambda: combo.name == word, f'the drop-down to show "{word}"')

    def set_return_type(self, row, word):
        window, dialog = self.open_return_type(row)
        self.choose_return_type(dialog, word)
        self.press("Ok", dialog)
        wait_window_gone("Change type")
        self.wait_cell(row, 2, word)

    def export(self, name, active_filter="PB-File"):
        """Presses Export and saves under `name` (a name or a full path).

        The save dialog must open with `active_filter` chosen.
        """
        self.press("Export")
        _, chooser = self.wait_toplevel("Export header to file...")
        filters = [combo.name for combo in descendants(chooser, pyatspi.ROLE_COMBO_BOX)]
        expect(active_filter in filters, f"the save dialog's filter shows {filters}")
        key("ctrl+a")
        type_text(name)
        key("Return")
        wait_window_gone("Export header to file...")

    def focus_main_window(self):
        """Clicks the "List of functions:" label, where a click changes nothing."""
        label = only(descendants(self.frame, pyatspi.ROLE_LABEL, "List of functions:"),
                     "list label")
        self.click_accessible(label)
        wait_active(self.window, "the main window")

    def close_main_window(self):
        """Closes the main window as a person does: focus it, Alt+F4."""
        self.focus_main_window()
        key("alt+F4")

    # Ending ------------------------------------------------------------------------

    def wait_exit(self, timeout=WAIT):
        wait_until(lambda: self.process.poll() is not None, "tolvane to end", timeout)
        return self.process.returncode

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._stderr.close()


class Scenario:
    """What a scenario gets: the program, a fresh working folder, the artefacts."""

    def __init__(self, name, binary, artifacts, data):
        self.name = name
        self.binary = binary
        self.artifacts = artifacts
        self.data = data  # paths handed in by the build: libraries, screenshot folder
        self.scratch = tempfile.mkdtemp(prefix=f"tolvane-e2e-{name}-")
        # The program's working folder holds only what the scenario puts there.
        self.workdir = os.path.join(self.scratch, "work")
        os.mkdir(self.workdir)
        self.runs = []

    def start(self, path_env=None, args=()):
        """Starts the program with `args` and waits for its window."""
        index = len(self.runs) + 1
        stderr_path = os.path.join(self.scratch, f"tolvane-{index}.stderr")
        tolvane = Tolvane(self.binary, self.workdir, stderr_path, path_env, args)
        self.runs.append(tolvane)
        tolvane.attach()
        return tolvane

    def save_failure(self):
        """Screen and every run's standard error, into the build tree."""
        folder = os.path.join(self.artifacts, self.name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        saved = []
        shot = os.path.join(folder, "screen.png")
        try:
            screenshot(shot)
            saved.append(shot)
        except Exception as error:  # the report matters more than the picture
            print(f"could not save a screenshot: {error}", file=sys.stderr)
        for index, tolvane in enumerate(self.runs, 1):
            tolvane._stderr.flush()
            target = os.path.join(folder, f"tolvane-{index}.stderr")
            shutil.copyfile(tolvane.stderr_path, target)
            saved.append(target)
        return saved

    def finish(self):
        for tolvane in self.runs:
            tolvane.stop()
        for root, folders, _ in os.walk(self.scratch):
            for folder in folders:  # folders a scenario locked
                os.chmod(os.path.join(root, folder), 0o755)
        shutil.rmtree(self.scratch, ignore_errors=True)


def main(scenarios):
    """Runs the scenario named on the command line; exit status 0 when it holds.

    Arguments: NAME BINARY ARTIFACTS_DIR [KEY=VALUE ...]
    """
    name, binary, artifacts = sys.argv[1:4]
    data = dict(arg.split("=", 1) for arg in sys.argv[4:])
    if name not in scenarios:
        print(f"unknown scenario {name}; known: {', '.join(scenarios)}", file=sys.stderr)
        return 2
    # Start the accessibility bus before the program does, so that its
    # messages do not land in the program's standard error.
    pyatspi.Registry.getDesktop(0)
    scenario = Scenario(name, os.path.abspath(binary), artifacts, data)
    started = time.monotonic()
    try:
        scenarios[name](scenario)
    except Exception:
        traceback.print_exc()
        for path in scenario.save_failure():
            print(f"saved {path}", file=sys.stderr)
        return 1
    finally:
        scenario.finish()
    print(f"{name}: passed in {time.monotonic() - started:.1f} s")
    return 0
