"""Reading a finished run folder: the deck as quelm parses it (quelm --check --json), the
summary table, the printed report (summary blocks, array maps, well reports) and the
oil-saturation snapshots."""

import json
import os
import shutil
import subprocess

from .records import (Literal, ParseError, compile_format, first_fields, match_record, parse_row,
                      read_lines)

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
    """The record layouts of the quelm in use (quelm --layouts), read once."""
    global _LAYOUTS
    if _LAYOUTS is None:
        out = subprocess.run([find_quelm(), "--layouts"], capture_output=True, text=True,
                             check=True).stdout
        _LAYOUTS = _Layouts(json.loads(out))
    return _LAYOUTS


def __getattr__(name):
    # SUMMARY_LINE, MAP_BY_NAME, ... for the other modules of the toolkit.
    if not name.startswith("_") and name.isupper():
        return getattr(layouts(), name)
    raise AttributeError(name)


# ---------------------------------------------------------------------------------------------
# The deck, read by quelm itself.


def find_quelm():
    """The quelm binary: $QUELM, else the build of this source tree, else quelm on PATH."""
    env = os.environ.get("QUELM")
    if env:
        return env
    here = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    built = os.path.join(here, "build", "default", "quelm")
    if os.access(built, os.X_OK):
        return built
    found = shutil.which("quelm")
    if found:
        return found
    raise RuntimeError("cannot find the quelm binary: set QUELM or build with scripts/test.sh")


def read_deck(run_dir):
    """The parsed deck of the run folder, as `quelm --check --json` gives it."""
    if not os.path.isfile(os.path.join(run_dir, "BE3.DAT")):
        raise RuntimeError(f"{run_dir}: no BE3.DAT in the run folder")
    p = subprocess.run([find_quelm(), "--check", "--json"], cwd=run_dir, capture_output=True,
                       text=True)
    if p.returncode != 0:
        raise RuntimeError(p.stderr.strip() or f"quelm --check --json failed ({p.returncode})")
    return json.loads(p.stdout)


# ---------------------------------------------------------------------------------------------
# Summary table.


def read_summary_table(path):
    """Rows of the summary table: lists of SUMMARY_FIELDS values (None where the field was
    printed as asterisks)."""
    lines = read_lines(path)
    if len(lines) < layouts().SUMMARY_HEADING_LINES:
        raise ParseError(path, len(lines), "the summary heading is incomplete")
    for n, want in enumerate(layouts().SUMMARY_TITLE_LINES, start=2):
        if lines[n - 1].rstrip() != want:
            raise ParseError(path, n, f'expected "{want}", found "{lines[n - 1]}"')
    rows = []
    template = first_fields(layouts().SUMMARY_LINE, layouts().SUMMARY_FIELDS)
    for n in range(layouts().SUMMARY_HEADING_LINES + 1, len(lines) + 1):
        rows.append(match_record(template, lines[n - 1], path, n))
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
            raise ParseError(path, len(lines), "the report ends inside a record group")
        values += match_record(template, lines[n], path, n + 1)
    return values, start + len(templates)


def _expect_blank(lines, n, path, what):
    if n >= len(lines):
        raise ParseError(path, len(lines), f"the report ends before {what}")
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
            raise ParseError(path, len(lines), f"the report ends before layer {k} of the "
                             f"{kind.label} map")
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
                    raise ParseError(path, len(lines), f"the report ends inside the {kind.label} map")
                count = min(kind.per_row, nx - len(values))
                values += parse_row(lines[n], kind.lead, kind.width, count, "F", path, n + 1)
                n += 1
            rows.append(values)
        layers.append(rows)
    return layers, n


def read_report(path, shape):
    """Parses the printed report of a run with grid `shape` (NX, NY, NZ)."""
    lines = read_lines(path)
    rep = Report()
    n = 0
    while n < len(lines):
        line = lines[n]
        if line.startswith(layouts().BLOCK_START):
            v1, after = _expect_records(lines, n - 1, layouts().BLOCK_PART1, path)
            v2, after = _expect_records(lines, after, layouts().BLOCK_PART2, path)
            rep.entries.append(_Entry(v1[0], v1[1], n + 1, v1 + v2))
            n = after
            continue
        kind = layouts().MAP_BY_HEADING.get(line)
        if kind is not None:
            if not rep.entries:  # maps before the first summary block: the initial arrays
                rep.entries.append(_Entry(0.0, 0, n + 1, None))
            entry = rep.entries[-1]
            if kind.name in entry.maps:
                raise ParseError(path, n + 1, f"a second {kind.label} map for one report time")
            entry.maps[kind.name], n = _read_map(lines, n, kind, shape, path)
            continue
        if line.startswith(layouts().WELL_START):
            head, after = _expect_records(lines, n - 3, layouts().WELL_HEADING, path)
            _, after = _expect_records(lines, after, layouts().WELL_COLUMNS_HEADING, path)
            rows = []
            while after < len(lines) and not lines[after].startswith("            ---"):
                rows.append(match_record(layouts().WELL_ROW, lines[after], path, after + 1))
                after += 1
            totals, after = _expect_records(lines, after, layouts().WELL_TOTALS, path)
            for r in rows:
                r[0] = r[0].strip()
            rep.wells.append({"time": head[0], "line": n + 1, "rows": rows, "totals": totals})
            n = after
            continue
        n += 1
    return rep


# ---------------------------------------------------------------------------------------------
# Snapshots.


def snapshot_names(prefix):
    """File names of snapshot 1, 2, ... for the prefix, by the program's naming rule."""
    lay = layouts()
    prefix = prefix[:lay.SNAPSHOT_PREFIX_CHARS]
    for n, suffix in enumerate(lay.SNAPSHOT_SUFFIXES, start=1):
        yield n, prefix + suffix


def read_snapshots(run_dir, deck):
    """[(number, file name, [k][j][i] oil saturations)] of the snapshot files present."""
    snap = deck.get("snapshots")
    if not snap:
        return []
    nx, ny, nz = deck["grid"]["NX"], deck["grid"]["NY"], deck["grid"]["NZ"]
    out = []
    for number, name in snapshot_names(snap["prefix"]):
        path = os.path.join(run_dir, name)
        if not os.path.isfile(path):
            break
        lines = read_lines(path)
        n, layers = 0, []
        for _k in range(nz):
            rows = []
            for _j in range(ny):
                values = []
                while len(values) < nx:
                    if n >= len(lines):
                        raise ParseError(path, len(lines), "the snapshot ends early")
                    count = min(10, nx - len(values))
                    values += parse_row(lines[n], 0, 7, count, "F", path, n + 1)
                    n += 1
                rows.append(values)
            layers.append(rows)
        if n != len(lines):
            raise ParseError(path, n + 1, "lines after the last row of the snapshot")
        out.append((number, name, layers))
    return out


# ---------------------------------------------------------------------------------------------
# A whole run folder.


class Run:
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
        self.summary = read_summary_table(self.summary_path)
        self.report = read_report(self.report_path, self.shape)
        self.snapshots = read_snapshots(run_dir, self.deck)

    def block_centres(self):
        """x of the block centres (ft) along the first row of the top layer."""
        dx = self.deck["grid"]["DX"][0][0]
        out, x = [], 0.0
        for d in dx:
            out.append(x + d / 2)
            x += d
        return out
