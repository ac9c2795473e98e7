"""The end-to-end scenarios: the installed tolvane used as a person uses it.

    scenarios.py NAME BINARY ARTIFACTS_DIR [sample=LIB] [libz=LIB] [screenshots=DIR]

Run inside scripts/run-in-x and dbus-run-session (tests/e2e/CMakeLists.txt
does both). Exit status 0 when the scenario holds; otherwise the screen and
the program's standard error are saved under ARTIFACTS_DIR/NAME.
"""

import os
import re
import shutil
import subprocess
import sys

import harness
from harness import (Failure, action_names, allowed_actions, click_in, client_geometry,
                     expect, frame_extents, frame_geometry, key, run, screen_size,
                     screenshot, type_text, wait_active, wait_until, wait_window_gone,
                     xdotool)

# What the test library defines (sample_library.c, sample_library.map). Every
# name is versioned (listed as NAME@@VERSION); tve_resize has an older
# version too (tve_resize@TVE_1), which is not a row; pb_register_tve is
# dropped by its prefix and tve_open_count is data.
SAMPLE_ROWS = sorted([
    "tve_open",
    "tve_close",
    "tve_describe_version_of_this_library",
    "tve_compute_checksum_over_a_buffer_range",
    "tve_scale",
    "tve_resize",
])

ENABLED_AT_START = {"..": True, "Infos": True, "Export": False, "Parameter(s)": False,
                    "Return-Type": False, ".h": False}
ENABLED_AFTER_IMPORT = dict(ENABLED_AT_START, Export=True, **{".h": True})
ENABLED_WITH_SELECTION = dict(ENABLED_AFTER_IMPORT, **{"Parameter(s)": True,
                                                       "Return-Type": True})

INFO_TEXT = "The header was successfully written to disk."
PARAMETERS_MESSAGE = "Separate parameters by comma (param1,param2...)"


# --- Expectations worked out here, from the file formats ---------------------------


def basic_name(text):
    """`text` as a PureBasic name: each character but A-Z, a-z, 0-9, _ as "_"."""
    return re.sub(r"[^A-Za-z0-9_]", "_", text)


def own_name(library):
    """The name `library` gives itself (its DT_SONAME), read with readelf -d; None if none."""
    dynamic = subprocess.run(["readelf", "-dW", library], stdout=subprocess.PIPE, check=True,
                             env=dict(os.environ, LC_ALL="C")).stdout.decode("latin-1")
    found = re.search(r"\(SONAME\)\s+Library soname: \[(.*)\]", dynamic)
    return found.group(1) if found else None


def expected_header(library_path, ticked):
    """The bytes of the include file for `ticked` rows (name, parameters, type).

    Where the library names itself, a failed OpenLibrary of the path tries
    that name on the next line, and the Debug line (three lines below the
    first OpenLibrary instead of two) still names the first one.
    """
    component = library_path.rsplit("/", 1)[-1]
    handle = "hLib_" + basic_name(component.split(".", 1)[0])
    soname = own_name(library_path)
    lines = [f"PrototypeC.{rtype[0]} proto_{basic_name(name)}({params})"
             for name, params, rtype in ticked]
    lines += [
        "",
        f"Global {handle}.i",
        f'{handle} = OpenLibrary (#PB_Any,"{library_path}")',
    ]
    if soname and soname != library_path:
        lines += [f'If Not {handle} : {handle} = OpenLibrary (#PB_Any,"{soname}") : EndIf']
    lines += [
        f"If Not {handle}",
        '   Debug "Error. Lib wasn\'t found in line "+Str (#PB_Compiler_Line-%d)'
        % (3 if soname and soname != library_path else 2),
        "   End",
        "Endif",
        "",
    ]
    lines += [f'Global {basic_name(name)}.proto_{basic_name(name)} = GetFunction ({handle},"{name}")'
              for name, _, _ in ticked]
    text = "".join(line + "\r\n" for line in lines)
    return bytes(ord(c) for c in text if 0 < ord(c) <= 0xFF)  # ISO-8859-1, the rest left out


def read_include(scenario, name):
    """The bytes of the include `name` written in the working folder, checked.

    Every file a scenario writes goes through the checker of the language's
    rules (tests/support/purebasic_check.*); any problem fails the scenario.
    """
    path = os.path.join(scenario.workdir, name)
    with open(path, "rb") as header:
        written = header.read()
    checked = subprocess.run([scenario.data["checker"], path], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    expect(checked.returncode == 0,
           f"{name} is not valid PureBasic:\n{checked.stdout.decode('latin-1')}")
    return written


def split_include(written):
    """`written` taken apart: (the file without the header block and the
    comment lines above prototypes, the header block, {function: comment}).

    The header block is all before the prototype section, which runs from
    the first empty line's end up to the empty line above `Global hLib_`.
    """
    lines = written.split(b"\r\n")
    handle = next(i for i, line in enumerate(lines) if line.startswith(b"Global hLib_"))
    start = handle - 1  # the empty line above the handle
    while start > 0 and lines[start - 1] != b"":
        start -= 1
    block = b"".join(line + b"\r\n" for line in lines[:start])
    comments, kept = {}, []
    for i, line in enumerate(lines):
        if i < start:
            continue
        if i < handle and line.startswith(b"; "):
            following = re.match(rb"PrototypeC\.\S* proto_(\w+)\(", lines[i + 1])
            expect(following, f"a comment not above a prototype: {line!r}")
            comments[following.group(1).decode()] = line
            continue
        kept.append(line)
    return b"\r\n".join(kept), block, comments


def defined_functions(library):
    """The rows a library should give, read from `readelf -sW` here.

    Every defined FUNC of every symbol table, in listing order, duplicates
    kept. A default-versioned NAME@@VERSION counts as NAME; any other name
    with an "@" is a reference to a version and no row. Then the fixed name
    filters. Returns (rows, names that were default-versioned).
    """
    listing = subprocess.run(["readelf", "-sW", library], stdout=subprocess.PIPE, check=True,
                             env=dict(os.environ, LC_ALL="C")).stdout.decode("latin-1")
    rows, versioned = [], set()
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) < 8 or not re.fullmatch(r"\d+:", fields[0]):
            continue
        kind, rest = fields[3], fields[6:]
        if rest[0].startswith("["):  # a bracketed group after Vis (AArch64, ppc64le)
            while rest and not rest[0].endswith("]"):
                rest = rest[1:]
            rest = rest[1:]
        if len(rest) < 2:
            continue
        section, name = rest[0], rest[1]
        if kind.upper() != "FUNC" or section.upper() == "UND":
            continue
        if "@@" in name:
            name = name.split("@@", 1)[0]
            versioned.add(name)
        if not name or "@" in name:
            continue
        lower = name.lower()
        if lower.startswith(("sys_", "_sys_", "pb_")) or lower in ("_init", "main", "itoa",
                                                                    "_fini"):
            continue
        rows.append(name)
    return rows, versioned


def wait_names(tolvane, expected, what):
    """Waits until the list shows exactly `expected`, in order; says what differs."""
    seen = []

    def same():
        seen[:] = tolvane.names()
        return seen == expected

    try:
        wait_until(same, what)
    except Failure:
        missing = [name for name in expected if name not in seen]
        extra = [name for name in seen if name not in expected]
        raise Failure(f"{what}: {len(seen)} rows instead of {len(expected)}; "
                      f"missing {missing[:20]}, not expected {extra[:20]}") from None


def stable_screenshot(path, window):
    """Saves the window once two grabs in a row give the same picture."""
    previous = None
    grab = path + ".grab.png"

    def settled():
        nonlocal previous
        screenshot(grab, window)
        with open(grab, "rb") as picture:
            current = picture.read()
        same = current == previous
        previous = current
        return same

    wait_until(settled, "the window to be drawn completely")
    os.replace(grab, path)


# --- The scenarios -----------------------------------------------------------------


def typical_run(scenario):
    """The typical run: import, tick rows, edit them, export, read the file.

    The library is loaded from a file whose stem is no PureBasic name as it
    stands, and two rows get the pointer-sized and the double result types.
    """
    library = os.path.join(scenario.scratch, "libtv-sample++2.0.so.1")
    shutil.copyfile(scenario.data["sample"], library)
    tolvane = scenario.start()
    tolvane.wait_buttons(ENABLED_AT_START, "after start")

    tolvane.import_library(library, len(SAMPLE_ROWS))
    expect(tolvane.path_field() == library, f"the path field shows {tolvane.path_field()!r}")
    rows = tolvane.rows()
    expect(sorted(name for _, name, _, _ in rows) == SAMPLE_ROWS, f"the rows are {rows}")
    expect(all(row[0] is False and row[2:] == ("", "Long") for row in rows),
           f"new rows should be unticked, without parameters, Long: {rows}")

    opener = tolvane.index_of("tve_open")
    describer = tolvane.index_of("tve_describe_version_of_this_library")
    summer = tolvane.index_of("tve_compute_checksum_over_a_buffer_range")
    scaler = tolvane.index_of("tve_scale")
    for row in (opener, describer, summer, scaler):
        tolvane.click_tick(row)

    _, box, _ = tolvane.edit_parameters(opener)
    expect(tolvane.box_text(box) == PARAMETERS_MESSAGE,
           f"the input box says {tolvane.box_text(box)!r}")
    type_text("name.s,flags.l")
    key("Return")
    wait_window_gone("Edit parameters")
    tolvane.wait_cell(opener, 1, "name.s,flags.l")

    tolvane.set_return_type(describer, "String")
    tolvane.set_return_type(summer, "Integer")
    tolvane.set_return_type(scaler, "Double")
    edited = tolvane.rows()

    tolvane.export("mylib")  # "PB-File" is the active filter
    tolvane.wait_message("Info", INFO_TEXT)

    expect(sorted(os.listdir(scenario.workdir)) == ["mylib.pb"],
           f"the working folder holds {sorted(os.listdir(scenario.workdir))}")
    written = read_include(scenario, "mylib.pb")
    ticked = sorted([(opener, "tve_open", "name.s,flags.l", "Long"),
                     (describer, "tve_describe_version_of_this_library", "", "String"),
                     (summer, "tve_compute_checksum_over_a_buffer_range", "", "Integer"),
                     (scaler, "tve_scale", "", "Double")])
    expected = expected_header(library, [row[1:] for row in ticked])
    for line in (b"Global hLib_libtv_sample__2.i\r\n",
                 b'If Not hLib_libtv_sample__2 : hLib_libtv_sample__2 = OpenLibrary'
                 b' (#PB_Any,"libtvsample.so") : EndIf\r\n',
                 b"PrototypeC.I proto_tve_compute_",
                 b"PrototypeC.D proto_tve_scale()\r\n"):
        expect(line in written, f"mylib.pb lacks {line!r}:\n{written!r}")
    expect(written == expected,
           f"mylib.pb differs from the expected header:\n{written!r}\nexpected:\n{expected!r}")
    expect(tolvane.rows() == edited, f"the export changed the list: {tolvane.rows()}")


def system_library(scenario):
    """libz.so.1 of the system: every defined function, under its plain name."""
    library = scenario.data["libz"]
    expected, versioned = defined_functions(library)
    expect(expected, f"readelf lists no function in {library}")
    expect(versioned & set(expected), f"{library} has no default-versioned function")

    tolvane = scenario.start()
    tolvane.choose_file(library)
    wait_names(tolvane, expected, f"the functions of {library}")
    cut = [name for name in tolvane.names() if "[...]" in name]
    expect(not cut, f"names were cut: {cut}")
    tolvane.wait_buttons(ENABLED_AFTER_IMPORT, "after the import")


# What zlib.h declares for some of libz's functions, worked out here by hand
# from its prototypes on x86-64 (uLong and z_off_t are 8 bytes, uInt and int
# 4; Bytef, gzFile and voidp are pointers; text in is a pointer to const
# char): function -> (parameters, return type) once the header has filled it.
ZLIB_TYPES = {
    "crc32": ("crc.i,*buf,len.l", "Integer"),         # uLong (uLong, const Bytef *, uInt)
    "zlibVersion": ("", "Integer"),                   # const char * (void)
    "gzdopen": ("fd.l,mode.p-utf8", "Integer"),       # gzFile (int, const char *)
    "gzgets": ("*file,*buf,len.l", "Integer"),        # char * (gzFile, char *, int)
    "gzclearerr": ("*file", "Long"),                  # void: the type stays as imported
    "zError": ("p1.l", "Integer"),                    # const char * (int), unnamed
    "get_crc_table": ("", "Integer"),                 # const z_crc_t * (void)
    "gzprintf": ("", "Long"),                         # variadic: left as imported
}


def header_types(scenario):
    """libz's rows filled from zlib.h through ".h", ticked and exported.

    A row the user edited before keeps what the user typed.
    """
    library = scenario.data["libz"]
    expected_names, _ = defined_functions(library)
    tolvane = scenario.start()
    tolvane.choose_file(library)
    wait_names(tolvane, expected_names, f"the functions of {library}")
    tolvane.wait_buttons(ENABLED_AFTER_IMPORT, "after the import")
    edited = tolvane.index_of("uncompress")
    tolvane.set_parameters(edited, "mine.l")
    ticked = sorted(tolvane.index_of(name) for name in ZLIB_TYPES)
    for row in ticked:
        tolvane.click_tick(row)
    before = tolvane.rows()

    tolvane.choose_header("/usr/include/zlib.h")
    told = tolvane.take_message("Info")
    expect("zlib.h" in told, f"the Info box does not name the header: {told!r}")

    after = tolvane.rows()
    expect([row[:2] for row in after] == [row[:2] for row in before],
           "the ticks, names or order changed")
    for _, name, parameters, rtype in after:
        if name in ZLIB_TYPES:
            expect((parameters, rtype) == ZLIB_TYPES[name],
                   f"{name} reads {(parameters, rtype)}, expected {ZLIB_TYPES[name]}")
    expect(after[edited][2:] == ("mine.l", "Long"),
           f"the edited row reads {after[edited][2:]}")
    expect(sum(1 for row in after if row[2:] != ("", "Long")) > len(ZLIB_TYPES),
           "the header filled hardly any row")

    tolvane.export("zlib")
    tolvane.wait_message("Info", INFO_TEXT)
    written = read_include(scenario, "zlib.pb")
    expected = expected_header(library, [(after[row][1],) + ZLIB_TYPES[after[row][1]]
                                         for row in ticked])
    expect(b"PrototypeC.I proto_crc32(crc.i,*buf,len.l)\r\n" in written,
           f"zlib.pb lacks crc32's prototype:\n{written!r}")
    # The rows' own lines are as without a header; what the header adds (its
    # block, the comments) is checked in zlib_include.
    plain, _, _ = split_include(written)
    expect(plain == expected,
           f"zlib.pb differs from the expected header:\n{written!r}\nexpected:\n{expected!r}")


ZLIB_INCLUDE = ["deflateInit_", "deflate", "deflateEnd", "compress", "zlibVersion"]


def zlib_include(scenario):
    """What a program needs to compress with libz, from zlib.h: the rows
    deflateInit_, deflate, deflateEnd, compress and zlibVersion filled through
    ".h", ticked and exported; the file binds them where procedures and
    EnableExplicit see them, opens libz by its own name where the path fails,
    tells each C declaration and writes what the functions need of zlib.h.
    """
    library = scenario.data["libz"]
    expected_names, _ = defined_functions(library)
    tolvane = scenario.start()
    tolvane.choose_file(library)
    wait_names(tolvane, expected_names, f"the functions of {library}")
    tolvane.choose_header("/usr/include/zlib.h")
    tolvane.take_message("Info")
    ticked = sorted(tolvane.index_of(name) for name in ZLIB_INCLUDE)
    for row in ticked:
        tolvane.click_tick(row)
    rows = tolvane.rows()
    tolvane.export("zlib")
    tolvane.wait_message("Info", INFO_TEXT)
    written = read_include(scenario, "zlib.pb")

    def holds(line):
        expect(line in written, f"zlib.pb lacks {line!r}:\n{written.decode('latin-1')}")

    # The rows' own lines, the handle and the bindings Global, and the second
    # try by the library's own name, as without a header.
    plain, block, comments = split_include(written)
    expected = expected_header(library, [rows[row][1:] for row in ticked])
    expect(plain == expected, f"zlib.pb differs:\n{written!r}\nexpected:\n{expected!r}")
    holds(b"Global hLib_libz.i\r\n")
    holds(b'If Not hLib_libz : hLib_libz = OpenLibrary (#PB_Any,"libz.so.1") : EndIf\r\n')
    holds(b'+Str (#PB_Compiler_Line-3)\r\n')
    for name in ZLIB_INCLUDE:
        holds(f'Global {name}.proto_{name} = GetFunction (hLib_libz,"{name}")\r\n'.encode())

    # --- The functions' C declarations ------------------------------------------
    # Each ticked row has its C declaration as a comment above its prototype,
    # and the header block, headed by the header's path, comes first.
    for name in ZLIB_INCLUDE:
        comment = comments.get(name, b"")
        expect(comment.startswith(b"; ") and f" {name}(".encode() in comment.replace(b"*", b" "),
               f"no C declaration above proto_{name}: {comment!r}\n{written.decode('latin-1')}")
    expect(block.startswith(b"; From the C header /usr/include/zlib.h\r\n"),
           f"zlib.pb does not begin with the header block:\n{written.decode('latin-1')}")

    # --- The structures and callbacks ------------------------------------------
    for pattern in (rb"CompilerIf Not Defined\(z_stream, #PB_Structure\)",
                    rb"(?m)^\s*Structure z_stream Align #PB_Structure_AlignC\r$",
                    rb"(?m)^\s*EndStructure\r$",
                    # free_func returns void: a prototype without a type.
                    rb"PrototypeC\.I alloc_func\(", rb"PrototypeC free_func\("):
        expect(re.search(pattern, block), f"the header block lacks {pattern!r}:\n"
               f"{block.decode('latin-1')}")

    # --- The constants -----------------------------------------------------------
    with open("/usr/include/zlib.h", encoding="latin-1") as header:
        version = re.search(r'#define ZLIB_VERSION "([^"]*)"', header.read()).group(1)
    for name, value in (("Z_OK", "0"), ("Z_FINISH", "4"), ("Z_DEFAULT_COMPRESSION", "-1"),
                        ("ZLIB_VERSION", f'"{version}"')):
        pattern = (rf"CompilerIf Not Defined\({name}, #PB_Constant\)\s*(:|\r\n)\s*"
                   rf"#{name} = {re.escape(value)}\s*(:|\r\n)\s*CompilerEndIf").encode()
        expect(re.search(pattern, block),
               f"the header block lacks #{name} = {value}:\n{block.decode('latin-1')}")


def without_function(written, name):
    """`written` without the lines of `name`: its comment, prototype and binding."""
    lines = written.split(b"\r\n")
    kept = []
    for i, line in enumerate(lines):
        if re.match(rb"PrototypeC\.\S* proto_%s\(" % name.encode(), line):
            if kept and kept[-1].startswith(b"; "):
                kept.pop()
            continue
        if line.startswith(f"Global {name}.proto_{name} = ".encode()):
            continue
        kept.append(line)
    return b"\r\n".join(kept)


REOPENED = ["crc32", "adler32", "compress", "zlibVersion"]


def reopen(scenario):
    """A binding that goes on where it left off: rows of a library filled
    from zlib.h, ticked, typed and exported; the library changes (compress
    gone, tvz_added new); the file opened in "Open SO-File" gives the rows
    back and names what is gone, and Export, Return rewrites it. Then the
    same from the command line, and what the command line cannot open.
    """
    library = os.path.join(scenario.scratch, "lib", "libtvz.so")
    os.mkdir(os.path.dirname(library))
    shutil.copyfile(scenario.data["changing1"], library)
    tolvane = scenario.start()
    tolvane.import_library(library, 4)
    tolvane.choose_header("/usr/include/zlib.h")
    tolvane.take_message("Info")
    for name in REOPENED:
        tolvane.click_tick(tolvane.index_of(name))
    tolvane.set_parameters(tolvane.index_of("adler32"), "start.i,*buf,len.l")
    tolvane.set_return_type(tolvane.index_of("zlibVersion"), "String")
    before = {row[1]: row for row in tolvane.rows()}
    tolvane.export("tvz")
    tolvane.wait_message("Info", INFO_TEXT)
    first = read_include(scenario, "tvz.pb")

    shutil.copyfile(scenario.data["changing2"], library)
    include = os.path.join(scenario.workdir, "tvz.pb")
    tolvane.choose_file(include)
    told = tolvane.take_message("Info")
    expect(told == "Restored 3 rows from tvz.pb.\nThe library no longer defines 1 function "
                   "the file binds: compress.", f"the Info box says {told!r}")
    expect(tolvane.path_field() == library, f"the path field shows {tolvane.path_field()!r}")
    after = {row[1]: row for row in tolvane.rows()}
    expect(sorted(after) == ["adler32", "crc32", "tvz_added", "zlibVersion"],
           f"the rows are {sorted(after)}")
    for name in ("crc32", "adler32", "zlibVersion"):
        expect(after[name] == before[name], f"{name} reads {after[name]}, was {before[name]}")
    expect(after["tvz_added"] == (False, "tvz_added", "", "Long"), f"{after['tvz_added']}")
    tolvane.wait_buttons(ENABLED_AFTER_IMPORT, "after the opening")

    # Export offers the file: Return replaces it.
    tolvane.press("Export")
    tolvane.wait_toplevel("Export header to file...")
    key("Return")
    wait_window_gone("Export header to file...")
    tolvane.wait_message("Info", INFO_TEXT)
    expect(sorted(os.listdir(scenario.workdir)) == ["tvz.pb"],
           f"the working folder holds {sorted(os.listdir(scenario.workdir))}")
    second = read_include(scenario, "tvz.pb")
    expected = without_function(first, "compress")
    expect(second == expected, f"tvz.pb differs:\n{second!r}\nexpected:\n{expected!r}")
    tolvane.close_main_window()
    expect(tolvane.wait_exit() == 0, "tolvane did not end with status 0")

    # `tolvane FILE`, as the desktop entry starts it.
    tolvane = scenario.start(args=["tvz.pb"])
    told = tolvane.take_message("Info")
    expect(told == "Restored 3 rows from tvz.pb.", f"the Info box says {told!r}")
    expect({row[1]: row for row in tolvane.rows()} == after, f"the rows are {tolvane.rows()}")
    tolvane.close_main_window()
    tolvane.wait_exit()

    for args, said in ((["tvz.pb", "libtvz.so"],
                        "Tolvane opens one file at a time (a library or an include it wrote); "
                        "2 were given, and none was opened."),
                       (["gone.pb"], "Cannot open gone.pb: No such file or directory.")):
        tolvane = scenario.start(args=args)
        tolvane.wait_message("Error", said)
        expect(tolvane.row_count() == 0, f"the list holds {tolvane.row_count()} rows")
        tolvane.close_main_window()
        expect(tolvane.wait_exit() == 0, "tolvane did not end with status 0")
        tolvane._stderr.flush()
        with open(tolvane.stderr_path, "rb") as stderr:
            errors = stderr.read().decode("utf-8", "replace")
        expect(f"tolvane: {said}\n" in errors, f"standard error holds {errors!r}")


def readme_picture(scenario):
    """Not a check: the README's picture, the window with libz loaded and two
    functions ticked, saved as main-window-loaded.png in the screenshot folder."""
    library = scenario.data["libz"]
    folder = scenario.data.get("screenshots")
    expect(folder, "no screenshot folder given (screenshots=DIR)")
    expected, _ = defined_functions(library)
    tolvane = scenario.start()
    tolvane.choose_file(library)
    wait_names(tolvane, expected, f"the functions of {library}")
    os.makedirs(folder, exist_ok=True)
    tolvane.click_tick(1)
    tolvane.click_tick(3)
    tolvane.focus_main_window()
    xdotool("mousemove", 0, 0)  # no highlighted button under the pointer
    stable_screenshot(os.path.join(folder, "main-window-loaded.png"), tolvane.window)


def wait_import_error(tolvane, text):
    """Waits for the box "Error" saying `text` after a chosen file, and presses its OK.

    While the box is up, a screen reader finds no window of the program
    but the box and the main window: the chooser has gone there as it has
    from the screen.
    """
    tolvane.wait_toplevel("Error")
    wait_until(lambda: tolvane.shown_titles() == ["Error", "Tolvane"],
               "the box and the main window as the only windows shown",
               seen=tolvane.shown_titles)
    tolvane.wait_message("Error", text)


def user_errors(scenario):
    """A file gone after it was chosen, a read-only folder, readelf missing."""
    library = scenario.data["sample"]
    tolvane = scenario.start()
    tolvane.import_library(library, len(SAMPLE_ROWS))
    tolvane.click_tick(0)
    tolvane.set_parameters(0, "kept.l")
    before = tolvane.rows()

    # The file is deleted while the chooser shows it, before Open is pressed.
    doomed = os.path.join(scenario.workdir, "doomed.so")
    shutil.copyfile(library, doomed)
    tolvane.choose_file(doomed, before_open=lambda: os.unlink(doomed))
    wait_import_error(tolvane, "SO-File not found.")
    expect(tolvane.rows() == before, f"the rows changed: {tolvane.rows()} instead of {before}")
    expect(tolvane.path_field() == doomed, f"the path field shows {tolvane.path_field()!r}")

    # A folder the program cannot write into. Root writes into any folder
    # that a mode bit closes; /sys takes no new file from anyone.
    if os.geteuid() == 0:
        target = "/sys/tolvane-e2e-out"
    else:
        locked = os.path.join(scenario.workdir, "locked")
        os.mkdir(locked)
        os.chmod(locked, 0o555)
        target = os.path.join(locked, "out")
    tolvane.export(target)
    tolvane.wait_message("Error", "Can't write file to disk.")
    expect(tolvane.rows() == before, f"the export changed the rows: {tolvane.rows()}")
    expect(not os.path.exists(target + ".pb"), f"{target}.pb was written")

    tolvane.close_main_window()
    expect(tolvane.wait_exit() == 0, f"tolvane ended with status {tolvane.process.returncode}")

    # readelf is not on PATH.
    empty = os.path.join(scenario.scratch, "bin-without-readelf")
    os.mkdir(empty)
    tolvane = scenario.start(path_env=empty)
    tolvane.choose_file(library)
    wait_import_error(tolvane, "readelf could not be started. Please install GNU binutils.")
    expect(tolvane.row_count() == 0, f"the list holds {tolvane.row_count()} rows")
    tolvane.wait_buttons(ENABLED_AT_START, "after the failed import")
    expect(tolvane.path_field() == library, f"the path field shows {tolvane.path_field()!r}")


def window_behaviour(scenario):
    """Size, place and hints of the main window; the enable rule; the dialog."""
    library = scenario.data["sample"]
    tolvane = scenario.start()
    window = tolvane.window

    tolvane.wait_buttons(ENABLED_AT_START, "after start")
    x, y, width, height = client_geometry(window)
    expect((width, height) == (500, 360), f"the client area is {width} x {height}")
    left, right, top, bottom = frame_extents(window)
    screen_width, screen_height = screen_size()
    # Centred: the client area's middle is off the screen's by the frame at most.
    expect(abs(2 * x + width - screen_width) <= 2 * (left + right) and
           abs(2 * y + height - screen_height) <= 2 * (top + bottom),
           f"the window at {x},{y} is not centred on {screen_width} x {screen_height}")
    actions = allowed_actions(window)
    forbidden = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                 "_NET_WM_ACTION_RESIZE"} & actions
    expect(not forbidden, f"the window manager allows {sorted(forbidden)}")
    hints = run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
    expect("minimum size: 500 by 360" in hints and "maximum size: 500 by 360" in hints,
           f"the size hints allow resizing:\n{hints}")
    # Asked to grow, and its title bar double-clicked (the window manager's
    # maximise), it stays as it is: checked once more at the end.
    xdotool("windowsize", window, 700, 500)
    frame_x, frame_y, frame_width, _ = frame_geometry(window)
    xdotool("mousemove", frame_x + frame_width // 3, frame_y + top // 2,
            "click", "--repeat", 2, "--delay", 80, 1)

    tolvane.import_library(library, len(SAMPLE_ROWS))
    tolvane.wait_buttons(ENABLED_AFTER_IMPORT, "after the import")
    tolvane.select(1)
    tolvane.wait_buttons(ENABLED_WITH_SELECTION, "with a row selected")

    # The return-type dialog over the middle of the main window.
    dialog_window, dialog = tolvane.open_return_type(1)
    main_x, main_y, _, _ = frame_geometry(window)
    dialog_x, dialog_y, _, _ = frame_geometry(dialog_window)
    expect((dialog_x, dialog_y) == (main_x + 100, main_y + 125),
           f"the dialog's frame is at {dialog_x},{dialog_y}, the main window's at "
           f"{main_x},{main_y}")
    expect(client_geometry(dialog_window)[2:] == (300, 110),
           f"the dialog's client area is {client_geometry(dialog_window)[2:]}")

    # Closing the main window while the dialog is open does nothing. The
    # click on the dialog afterwards is handled by the window manager after
    # the close, so the program gets the close before Cancel.
    tolvane.close_main_window()
    click_in(dialog_window, 150, 17)  # the dialog's label
    wait_active(dialog_window, "the return-type dialog")
    tolvane.press("Cancel", dialog)
    wait_window_gone("Change type")
    tolvane.wait_cell(1, 2, "Long")
    # Still running: the next command runs.
    tolvane.press("Infos")
    _, about = tolvane.wait_toplevel("Infos about this software")
    expect(tolvane.box_text(about).splitlines()[-1:] == ["Program-Version: 1.00"],
           f"the about box says {tolvane.box_text(about)!r}")
    tolvane.dismiss("Infos about this software", about)

    expect(client_geometry(window) == (x, y, width, height),
           f"the window moved or changed its size: {client_geometry(window)}")

    # Now the close is honoured.
    tolvane.close_main_window()
    status = tolvane.wait_exit()
    expect(status == 0, f"tolvane ended with status {status}")


def escape_keeps_parameters(scenario):
    """Escape or the window's close in the input box keep the parameters."""
    library = scenario.data["sample"]
    tolvane = scenario.start()
    tolvane.import_library(library, len(SAMPLE_ROWS))
    tolvane.set_parameters(2, "a.l,b.s")

    for how, keys in (("Escape", "Escape"), ("the window's close", "alt+F4")):
        window, _, entry = tolvane.edit_parameters(2)
        shown = entry.queryText().getText(0, -1)
        expect(shown == "a.l,b.s", f"the input box offers {shown!r}")
        key("ctrl+a")
        type_text("zzz")
        wait_until(lambda: entry.queryText().getText(0, -1) == "zzz", "the typed text")
        key(keys)
        wait_window_gone("Edit parameters")
        # Opening the box again shows the cell as the command left it.
        _, _, entry = tolvane.edit_parameters(2)
        shown = entry.queryText().getText(0, -1)
        expect(shown == "a.l,b.s", f"after {how} the input box offers {shown!r}")
        expect(tolvane.cell(2, 1).name == "a.l,b.s",
               f"after {how} the cell holds {tolvane.cell(2, 1).name!r}")
        key("Return")
        wait_window_gone("Edit parameters")

    # OK with the entry emptied does empty the cell.
    tolvane.edit_parameters(2)
    key("ctrl+a")
    key("BackSpace")
    key("Return")
    wait_window_gone("Edit parameters")
    tolvane.wait_cell(2, 1, "")


def keyboard_only(scenario):
    """The whole job by keyboard once the library is chosen: find a row with
    Ctrl+F, tick it with Space while the pointer is away from the window,
    choose its return type and export it, all without a click."""
    library = scenario.data["sample"]
    tolvane = scenario.start()
    tolvane.import_library(library, len(SAMPLE_ROWS))
    scaler = tolvane.index_of("tve_scale")
    xdotool("mousemove", 0, 0)  # the window is centred: the corner is outside it
    wait_active(tolvane.window, "the main window")

    # Ctrl+F from whatever control the import left with the focus.
    key("ctrl+f")
    type_text("scale")
    wait_until(lambda: tolvane.selected_row() == scaler, "tve_scale to be found")
    key("Escape")
    key("space")
    wait_until(lambda: tolvane.row(scaler)[0], "Space to tick tve_scale", seen=tolvane.rows)
    key("space")
    wait_until(lambda: not tolvane.row(scaler)[0], "Space to untick it", seen=tolvane.rows)
    key("space")
    wait_until(lambda: tolvane.row(scaler)[0], "Space to tick it again", seen=tolvane.rows)
    # A screen reader's "toggle" on another row's check box flips it too,
    # with the pointer still away.
    other = tolvane.index_of("tve_open")
    _, toggle = tolvane._name_and_toggle(other)
    for ticked in (True, False):
        toggle.queryAction().doAction(action_names(toggle).index("toggle"))
        wait_until(lambda: tolvane.row(other)[0] == ticked,
                   f"the screen reader's toggle to {'tick' if ticked else 'untick'} tve_open",
                   seen=tolvane.rows)
    ticks = [row[0] for row in tolvane.rows()]
    expect(ticks.count(True) == 1, f"the ticks are {ticks}")
    tolvane.wait_buttons(ENABLED_WITH_SELECTION, "with the row ticked and selected")

    # Return-Type is the fifth control after the list (Export, Infos, .h,
    # Parameter(s)); the drop-down has the focus, End goes to Double and
    # Return chooses it.
    key("Tab", "Tab", "Tab", "Tab", "Tab", "space")
    tolvane.wait_toplevel("Change type")
    key("End", "Return")
    wait_window_gone("Change type")
    tolvane.wait_cell(scaler, 2, "Double")

    # Export is the first control after the list.
    wait_active(tolvane.window, "the main window")
    key("ctrl+f", "Escape", "Tab", "space")
    tolvane.wait_toplevel("Export header to file...")
    key("ctrl+a")
    type_text("bykeys")
    key("Return")
    wait_window_gone("Export header to file...")
    tolvane.wait_toplevel("Info")
    key("Return")
    wait_window_gone("Info")

    written = read_include(scenario, "bykeys.pb")
    expected = expected_header(library, [("tve_scale", "", "Double")])
    expect(written == expected, f"bykeys.pb differs:\n{written!r}\nexpected:\n{expected!r}")


SCENARIOS = {
    "typical_run": typical_run,
    "system_library": system_library,
    "user_errors": user_errors,
    "window_behaviour": window_behaviour,
    "escape_keeps_parameters": escape_keeps_parameters,
    "keyboard_only": keyboard_only,
    "header_types": header_types,
    "zlib_include": zlib_include,
    "reopen": reopen,
    "readme_picture": readme_picture,
}

if __name__ == "__main__":
    sys.exit(harness.main(SCENARIOS))
