"""Reading a finished run folder: the deck as quelm parses it (quelm --check --json), the
summary table, the printed report (summary blocks, array maps, well reports) and the
oil-saturation snapshots.

A run that was stopped (killed, or out of disk) leaves files that end early, perhaps inside a
line. Given a list for its notes, each reader takes such a file up to its last whole record and
adds a note saying where it ends; without one, a file cut short is a ParseError like any other
fault."""

import json
import os
import shutil
import subprocess

from .records import (CutShort, Literal, ParseError, compile_format, first_fields, match_record,
                      parse_row, read_whole_lines)
from .version import source_tree

# ---------------------------------------------------------------------------------------------
# Record layouts of the outputs: taken from the program (quelm --layouts) the first time they are
# needed; the column names with their units are the toolkit's own.

# Column names of the summary table with the units of its heading.
SUMMARY_COLUMNS = [
    "N", "TIME (DAY)", "AVE PRES. (PSI)", "OIL RATE (B/D)", "CUM OIL (BBL)", "GAS RATE (MCF/D)",
    "CUM GAS (MCF)", "OIL REC (OOIP)", "WATER RATE (B/D)", "CUM WATER (BBL)",
    "W-O RATIO (B/B)", "WATER INJ (PV)", "WATER INJ (B/D)"]
# Columns of the summary-block series, in the order of the block's values.
BLOCK_COLUMNS = [
    "TIME (DAY)", "STEP", "STEP SIZE (DAY)", "AVG PRESSURE (PSIA)", "PREVIOUS AVG PRESSURE (PSIA)",
    "DPMAX I", "DPMAX J", "DPMAX K", "DPMAX (PSI)",
    "OIL DSMAX I", "OIL DSMAX J", "OIL DSMAX K", "OIL DSMAX",
    "GAS DSMAX I", "GAS DSMAX J", "GAS DSMAX K", "GAS DSMAX",
    "WATER DSMAX I", "WATER DSMAX J", "WATER DSMAX K", "WATER DSMAX",
    "OIL MATERIAL BALANCE (%)", "GAS MATERIAL BALANCE (%)", "WATER MATERIAL BALANCE (%)",
    "OIL RATE (STB/D)", "CUM OIL (STB)", "GAS RATE (MSCF/D)", "CUM GAS (MSCF)",
    "WATER RATE (STB/D)", "CUM WATER (STB)",
    "GAS INJECTION RATE (MSCF/D)", "CUM GAS INJECTION (MSCF)",
    "WATER INJECTION RATE (STB/D)", "CUM WATER INJECTION (STB)",
    "WOR (STB/STB)", "CUM WOR (STB/STB)", "GOR (SCF/STB)", "CUM GOR (SCF/STB)"]
WELL_COLUMNS = [
    "WELL", "I", "J", "K", "CALC BHFP (PSIA)", "SPEC BHFP (PSIA)", "PI", "OIL RATE (STB/D)",
    "GAS RATE (MCF/D)", "WATER RATE (STB/D)", "GOR (SCF/STB)", "WOR (STB/STB)",
    "CUM OIL (MSTB)", "CUM GAS (MMCF)", "CUM WATER (MSTB)"]


class MapKind:
    def __init__(self, name, label, unit, heading, lead, width, per_row, layer_header):
        self.name, self.label, self.unit = name, label, unit
        self.heading, self.lead, self.width = heading, lead, width
        # Record templates of the header before each layer's rows, None for a map without.
        self.per_row, self.layer_header = per_row, layer_header
        self.layer_headers = layer_header is not None


def _text_line(record):
    """The text a record template writes up to its first field (its literals in place)."""
    line = ""
    for it in record:
        if not isinstance(it, Literal):
            break
        line = line.ljust(it.start) + it.text
    return line


def _first_text_line(records):
    return next(_text_line(r) for r in records if r)


class _Layouts:
    """The program's record layouts, compiled for matching."""

    def __init__(self, d):
        s = d["summary_table"]
        self.SUMMARY_LINE = compile_format(s["line"])[0]
        self.SUMMARY_FIELDS = s["line_values"]
        self.SUMMARY_TITLE_LINES = [line.rstrip() for line in s["title_lines"]]
        self.SUMMARY_HEADING_LINES = s["heading_lines"]
        self.BLOCK_PART1, self.BLOCK_PART2 = (compile_format(f) for f in d["summary_block"])
        self.BLOCK_START = _first_text_line(self.BLOCK_PART1)
        w = d["well_report"]
        self.WELL_HEADING = compile_format(w["heading"])
        self.WELL_COLUMNS_HEADING = compile_format(w["column_heading"])
        self.WELL_ROW = compile_format(w["row"])[0]
        self.WELL_TOTALS = compile_format(w["totals"])
        self.WELL_START = _first_text_line(self.WELL_HEADING)
        self.MAPS = []
        for m in d["maps"]:
            row = [f for f in compile_format(m["row"])[0] if not isinstance(f, Literal)]
            header = compile_format(m["layer_header"]) if m["layer_headers"] else None
            self.MAPS.append(MapKind(m["name"], m["label"], m["unit"],
                                     _first_text_line(compile_format(m["heading"])),
                                     row[0].start, row[0].width, len(row), header))
        self.MAP_BY_HEADING = {m.heading: m for m in self.MAPS}
        self.MAP_BY_NAME = {m.name: m for m in self.MAPS}
        snap = d["snapshot"]
        self.SNAPSHOT_PREFIX_CHARS = snap["prefix_chars"]
        self.SNAPSHOT_SUFFIXES = snap["suffixes"]


_LAYOUTS = None


def layouts():
    """The record layouts of the quelm in use (quelm --layouts), read the first time they are
    needed: importing the toolkit never runs the binary."""
    global _LAYOUTS
    if _LAYOUTS is None:
        exe, p = run_quelm(["--layouts"])
        if p.returncode != 0:
            raise RuntimeError(_failure(exe, "--layouts", p))
        try:
            _LAYOUTS = _Layouts(_json_of(exe, "--layouts", p))
        except (KeyError, TypeError):
            raise RuntimeError(f"{exe} --layouts: not the layouts document of this toolkit's "
                               f"quelm (an older or a foreign binary?)") from None
    return _LAYOUTS


# ---------------------------------------------------------------------------------------------
# The quelm binary, and the deck read by quelm itself.


class QuelmNotFound(RuntimeError):
    """No runnable quelm where the toolkit looks; the message says how to point to one."""


def find_quelm():
    """The quelm binary: $QUELM (the binary or the build folder holding it), else the
    build/default/quelm of the toolkit's source tree (the one it was installed from), else
    quelm on PATH."""
    env = os.environ.get("QUELM")
    if env:
        path = os.path.join(env, "quelm") if os.path.isdir(env) else env
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
        raise QuelmNotFound(f"QUELM={env}: no quelm binary there: set QUELM to the binary or "
                            f"to the build folder holding it (such as build/default of a "
                            f"source tree)")
    tree = source_tree()
    built = os.path.join(tree, "build", "default", "quelm")
    if os.path.isfile(built) and os.access(built, os.X_OK):
        return built
    found = shutil.which("quelm")
    if found:
        return found
    build = (f", or build it in {tree} (scripts/example.sh)"
             if os.path.isfile(os.path.join(tree, "CMakeLists.txt")) else "")
    raise QuelmNotFound("cannot find the quelm binary: set QUELM to it or to its build folder "
                        f"(QUELM=.../build/default), put quelm on PATH{build}")


def run_quelm(args, cwd=None):
    """(binary, completed process) of quelm run with `args`, its output as text."""
    exe = find_quelm()
    try:
        return exe, subprocess.run([exe] + args, cwd=cwd, capture_output=True, text=True)
    except OSError as e:
        raise QuelmNotFound(f"{exe}: cannot be run ({e.strerror}): set QUELM to a quelm "
                            f"binary built for this machine") from None


def _failure(exe, what, p):
    lines = [l for l in p.stderr.splitlines() if l.strip()]
    return lines[0] if lines else f"{exe} {what} failed (exit status {p.returncode})"


def _json_of(exe, what, p):
    try:
        return json.loads(p.stdout)
    except ValueError:
        raise RuntimeError(f"{exe} {what}: the output is not JSON (is {exe} a quelm binary?)") \
            from None


def read_deck(run_dir):
    """The parsed deck of the run folder, as `quelm --check --json` gives it."""
    if not os.path.isfile(os.path.join(run_dir, "BE3.DAT")):
        raise RuntimeError(f"{run_dir}: no BE3.DAT in the run folder")
    exe, p = run_quelm(["--check", "--json"], cwd=run_dir)
    if p.returncode != 0:
        raise RuntimeError(p.stderr.strip() or _failure(exe, "--check --json", p))
    return _json_of(exe, "--check --json", p)


# ---------------------------------------------------------------------------------------------
# Summary table.


class _Ends(Exception):
    """The lines ran out inside a record group."""


def _cut_short(path, line_no, what, notes):
    """A file cut short at the record that begins at `line_no`: a note when the caller takes
    such files (a list `notes`), else the error."""
    cut = CutShort(path, line_no, what)
    if notes is None:
        raise cut from None
    notes.append(cut.note())


def read_summary_table(path, notes=None):
    """Rows of the summary table: lists of SUMMARY_FIELDS values (None where the field was
    printed as asterisks). A table cut short is read up to its last whole line when `notes` is
    a list, which gets a line saying so."""
    lay = layouts()
    lines, torn = read_whole_lines(path)
    for n, want in enumerate(lay.SUMMARY_TITLE_LINES, start=2):
        if n <= len(lines) and lines[n - 1].rstrip() != want:
            raise ParseError(path, n, f'expected "{want}", found "{lines[n - 1]}"')
    if len(lines) < lay.SUMMARY_HEADING_LINES:
        _cut_short(path, 1, "the heading of the summary table", notes)
        return []
    rows = []
    template = first_fields(lay.SUMMARY_LINE, lay.SUMMARY_FIELDS)
    for n in range(lay.SUMMARY_HEADING_LINES + 1, len(lines) + 1):
        rows.append(match_record(template, lines[n - 1], path, n))
    if torn is not None:
        _cut_short(path, len(lines) + 1, "a line of the summary table", notes)
    return rows


# ---------------------------------------------------------------------------------------------
# Printed report.


class Report:
    """What the printed report holds: `entries` are the report times (the initial arrays,
    then one per summary block) each with its summary values (None for the initial arrays)
    and maps {name: [k][j][i] nested lists}; `wells` are the well reports."""

    def __init__(self):
        self.entries = []
        self.wells = []  # {"time": t, "line": n, "rows": [...], "totals": [...]}


class _Entry:
    def __init__(self, time, step, line, values):
        self.time, self.step, self.line, self.values = time, step, line, values
        self.maps = {}


def _expect_records(lines, start, templates, path):
    """Matches consecutive lines from index `start` against `templates`; returns the values and
    the index after the last line."""
    values = []
    for t_no, template in enumerate(templates):
        n = start + t_no
        if n >= len(lines):
            raise _Ends
        values += match_record(template, lines[n], path, n + 1)
    return values, start + len(templates)


def _expect_blank(lines, n, path, what):
    if n >= len(lines):
        raise _Ends
    if lines[n].strip():
        raise ParseError(path, n + 1, f'expected a blank line before {what}, found "{lines[n]}"')


def _expect_layer_header(lines, n, kind, k, path):
    """The header of layer k of a map at index n, record by record; returns the next index."""
    for t_no, template in enumerate(kind.layer_header):
        i = n + t_no
        if not template:
            _expect_blank(lines, i, path, f"layer {k} of the {kind.label} map" if i == n
                          else f"the rows of layer {k}")
            continue
        if i >= len(lines):
            raise _Ends
        if match_record(template, lines[i], path, i + 1) != [k]:
            raise ParseError(path, i + 1, f'expected the header of layer {k} of the {kind.label} '
                             f'map, found "{lines[i]}"')
    return n + len(kind.layer_header)


def _read_map(lines, n, kind, shape, path):
    """One map whose heading is at index n; returns the [k][j][i] values and the next index."""
    nx, ny, nz = shape
    n += 1
    _expect_blank(lines, n, path, f"the {kind.label} map")
    n += 1
    layers = []
    for k in range(1, nz + 1):
        if kind.layer_headers:
            n = _expect_layer_header(lines, n, kind, k, path)
        rows = []
        for _ in range(ny):
            values = []
            while len(values) < nx:
                if n >= len(lines):
                    raise _Ends
                count = min(kind.per_row, nx - len(values))
                values += parse_row(lines[n], kind.lead, kind.width, count, "F", path, n + 1)
                n += 1
            rows.append(values)
        layers.append(rows)
    return layers, n


def read_report(path, shape, notes=None):
    """Parses the printed report of a run with grid `shape` (NX, NY, NZ). A report cut short is
    read up to its last whole summary block, map or well report when `notes` is a list, which
    gets a line saying where it ends."""
    lay = layouts()
    lines, torn = read_whole_lines(path)
    rep = Report()
    n = 0
    group = (len(lines), "a record")  # where the record being read begins, and what it is
    try:
        while n < len(lines):
            line = lines[n]
            if line.startswith(lay.BLOCK_START):
                group = (n - 1, "a summary block")
                v1, after = _expect_records(lines, n - 1, lay.BLOCK_PART1, path)
                v2, after = _expect_records(lines, after, lay.BLOCK_PART2, path)
                rep.entries.append(_Entry(v1[0], v1[1], n + 1, v1 + v2))
                n = after
                continue
            kind = lay.MAP_BY_HEADING.get(line)
            if kind is not None:
                group = (n, f"the {kind.label} map")
                if not rep.entries:  # maps before the first summary block: the initial arrays
                    rep.entries.append(_Entry(0.0, 0, n + 1, None))
                entry = rep.entries[-1]
                if kind.name in entry.maps:
                    raise ParseError(path, n + 1, f"a second {kind.label} map for one report time")
                entry.maps[kind.name], n = _read_map(lines, n, kind, shape, path)
                continue
            if line.startswith(lay.WELL_START):
                group = (n - 3, "a well report")
                head, after = _expect_records(lines, n - 3, lay.WELL_HEADING, path)
                _, after = _expect_records(lines, after, lay.WELL_COLUMNS_HEADING, path)
                rows = []
                while after < len(lines) and not lines[after].startswith("            ---"):
                    rows.append(match_record(lay.WELL_ROW, lines[after], path, after + 1))
                    after += 1
                totals, after = _expect_records(lines, after, lay.WELL_TOTALS, path)
                for r in rows:
                    r[0] = r[0].strip()
                rep.wells.append({"time": head[0], "line": n + 1, "rows": rows, "totals": totals})
                n = after
                continue
            n += 1
        if torn is not None:
            group = (len(lines), "a record")
            raise _Ends
    except _Ends:
        _cut_short(path, group[0] + 1, group[1], notes)
        # An initial-array entry whose first map was cut holds nothing.
        rep.entries = [e for e in rep.entries if e.values is not None or e.maps]
    return rep


# ---------------------------------------------------------------------------------------------
# Snapshots.


def snapshot_names(prefix):
    """File names of snapshot 1, 2, ... for the prefix, by the program's naming rule."""
    lay = layouts()
    prefix = prefix[:lay.SNAPSHOT_PREFIX_CHARS]
    for n, suffix in enumerate(lay.SNAPSHOT_SUFFIXES, start=1):
        yield n, prefix + suffix


def read_snapshots(run_dir, deck, notes=None):
    """[(number, file name, [k][j][i] oil saturations)] of the snapshot files present. A
    snapshot cut short ends the list, with a line in `notes` when it is a list."""
    snap = deck.get("snapshots")
    if not snap:
        return []
    nx, ny, nz = deck["grid"]["NX"], deck["grid"]["NY"], deck["grid"]["NZ"]
    out = []
    for number, name in snapshot_names(snap["prefix"]):
        path = os.path.join(run_dir, name)
        if not os.path.isfile(path):
            break
        lines, torn = read_whole_lines(path)
        n, layers = 0, []
        try:
            for _k in range(nz):
                rows = []
                for _j in range(ny):
                    values = []
                    while len(values) < nx:
                        if n >= len(lines):
                            raise _Ends
                        count = min(10, nx - len(values))
                        values += parse_row(lines[n], 0, 7, count, "F", path, n + 1)
                        n += 1
                    rows.append(values)
                layers.append(rows)
            if n != len(lines):
                raise ParseError(path, n + 1, "lines after the last row of the snapshot")
            if torn is not None:
                raise _Ends
        except _Ends:
            _cut_short(path, 1, "the oil saturations of the snapshot", notes)
            break
        out.append((number, name, layers))
    return out


# ---------------------------------------------------------------------------------------------
# A whole run folder.


class RunRecords:
    """The outputs of a finished run folder as the readers give them: the deck (`quelm --check
    --json`), the summary-table rows, the printed report and the snapshots, lists of values as
    printed. `notes` are the lines saying which files were cut short and how far they were
    read. quelm_post.load makes DataFrames of them (quelm_post.api.RunResults)."""

    def __init__(self, run_dir):
        self.dir = run_dir
        self.deck = read_deck(run_dir)
        g = self.deck["grid"]
        self.shape = (g["NX"], g["NY"], g["NZ"])
        names = self.deck["names"]
        self.report_path = os.path.join(run_dir, names["report"])
        self.summary_path = os.path.join(run_dir, names["summary"])
        for p in (self.report_path, self.summary_path):
            if not os.path.isfile(p):
                raise RuntimeError(f"{p}: missing; has the run in {run_dir} been made?")
        self.notes = []
        self.summary = read_summary_table(self.summary_path, self.notes)
        self.report = read_report(self.report_path, self.shape, self.notes)
        self.snapshots = read_snapshots(run_dir, self.deck, self.notes)
