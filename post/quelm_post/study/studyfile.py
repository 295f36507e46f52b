"""The study file: base deck, parameters, design, outcomes and run options, every entry checked
before anything runs, so that a mistake is named with its place instead of failing a case."""

import math
import numbers
import os
import tomllib

import numpy as np

from .common import DESIGNS, StudyError

SECTIONS = {"study", "parameter", "design", "outcomes"}
STUDY_KEYS = {"deck", "folder", "precision", "quelm", "timeout"}
# The longest a case may run (seconds): a year, well inside what a wait can be given.
LONGEST_TIMEOUT = 365 * 86400
# The reals of every run of the study: quelm --precision single or double.
PRECISIONS = ("single", "double")
PARAMETER_KEYS = {"name", "key", "keys", "unit", "values", "low", "high", "scale", "digits",
                  "levels"}
DESIGN_KEYS = {"kind", "samples", "seed", "file"}
OUTCOME_KEYS = {"recovery_at_pv", "breakthrough_wor"}


def _shown(v):
    """A study-file value as the user wrote it, for a message."""
    if isinstance(v, str):
        return f'"{v}"'
    if isinstance(v, bool):
        return "true" if v else "false"
    return repr(v) if isinstance(v, float) else str(v)


def _is_number(v):
    return isinstance(v, numbers.Real) and not isinstance(v, bool)


class _Checker:
    """Raises StudyError with the study file and the place of the entry in every message."""

    def __init__(self, shown_path, where):
        self.prefix = f"{shown_path}: {where}"

    def fail(self, what):
        raise StudyError(f"{self.prefix}: {what}")

    def unknown(self, table, allowed):
        extra = sorted(set(table) - allowed)
        if extra:
            self.fail(f'unknown entry "{extra[0]}" (known: {", ".join(sorted(allowed))})')

    def string(self, table, key, required=False):
        if key not in table:
            if required:
                self.fail(f"{key} is missing")
            return None
        v = table[key]
        if not isinstance(v, str) or not v.strip():
            self.fail(f"{key}: expected a text in quotes, found {_shown(v)}")
        return v

    def real(self, key, v, above=None, at_least=None, at_most=None):
        if not _is_number(v) or not math.isfinite(v):
            self.fail(f"{key}: expected a finite number, found {_shown(v)}")
        if above is not None and not v > above:
            self.fail(f"{key}: expected a number above {above:g}, found {_shown(v)}")
        if at_least is not None and not v >= at_least:
            self.fail(f"{key}: expected a number of at least {at_least:g}, found {_shown(v)}")
        if at_most is not None and not v <= at_most:
            self.fail(f"{key}: expected a number of at most {_shown(at_most)}, found "
                      f"{_shown(v)}")
        return float(v)

    def integer(self, table, key, default, low, high=None):
        if key not in table and default is None:
            self.fail(f"{key} is missing")
        v = table.get(key, default)
        if not isinstance(v, int) or isinstance(v, bool) or v < low or (high and v > high):
            span = f"from {low} to {high}" if high else f"of at least {low}"
            self.fail(f"{key}: expected a whole number {span}, found {_shown(v)}")
        return v

    def reals(self, table, key, above=None):
        v = table[key]
        if not isinstance(v, list) or not v:
            self.fail(f"{key}: expected a list of one or more numbers, found {_shown(v)}")
        return [self.real(f"{key}[{n}]", x, above=above) for n, x in enumerate(v)]

    def table(self, doc, key):
        v = doc.get(key, {})
        if not isinstance(v, dict):
            raise StudyError(f"{self.prefix}: [{key}] must be a table, found {key} = {_shown(v)}")
        return v


class Parameter:
    def __init__(self, entry, n, check):
        if not isinstance(entry, dict):
            raise StudyError(f"{check.prefix}: [[parameter]] {n} must be a table")
        name = entry.get("name")
        shown = f'parameter "{name}"' if isinstance(name, str) and name else f"parameter {n}"
        c = _Checker(check.prefix, shown)
        c.unknown(entry, PARAMETER_KEYS)
        if "keys" in entry:
            keys = entry["keys"]
            if (not isinstance(keys, list) or not keys or
                    not all(isinstance(k, str) and k for k in keys)):
                c.fail(f'keys: expected a list of deck value names, found {_shown(keys)}')
            self.keys = list(keys)
        elif "key" in entry:
            self.keys = [c.string(entry, "key")]
        else:
            c.fail('give key = "section.NAME" (or keys = [...])')
        if "name" not in entry:
            c = _Checker(check.prefix, f'parameter "{self.keys[0]}"')
        self.name = c.string(entry, "name") or self.keys[0]
        self.unit = c.string(entry, "unit")
        self.values = c.reals(entry, "values") if "values" in entry else None
        self.low = c.real("low", entry["low"]) if "low" in entry else None
        self.high = c.real("high", entry["high"]) if "high" in entry else None
        if (self.low is None) != (self.high is None):
            c.fail("give both low and high, or neither")
        if self.low is not None and not self.low < self.high:
            c.fail(f"low ({self.low:g}) must be below high ({self.high:g})")
        if self.low is not None and not math.isfinite(self.high - self.low):
            c.fail(f"high - low ({self.high:g} - {self.low:g}) is beyond the range of a real")
        self.scale = entry.get("scale", "linear")
        if self.scale not in ("linear", "log"):
            c.fail(f'scale: expected "linear" or "log", found {_shown(self.scale)}')
        if self.scale == "log" and self.low is not None and not self.low > 0:
            c.fail("a log scale needs low and high above 0")
        if self.scale == "log" and self.values is not None and min(self.values) <= 0:
            c.fail("a log scale needs values above 0")
        self.digits = c.integer(entry, "digits", 4, 1, 17)
        self.levels = c.integer(entry, "levels", 3, 2)
        self.check = c

    def range_needed(self):
        if self.low is None or self.high is None:
            self.check.fail("the design needs low and high")

    def level_values(self):
        """The values of a grid or one-at-a-time design."""
        if self.values is not None:
            return list(self.values)
        self.range_needed()
        u = np.linspace(0.0, 1.0, self.levels)
        return [self.rounded(v) for v in self.from_unit(u)]

    def rounded(self, v):
        """A generated value kept to `digits` significant digits, so that the value in the table
        is exactly the one in the deck."""
        return float(f"{float(v):.{self.digits}g}")

    def from_unit(self, u):
        if self.scale == "log":
            lo, hi = math.log10(self.low), math.log10(self.high)
            return 10.0 ** (lo + u * (hi - lo))
        return self.low + u * (self.high - self.low)


def _read_toml(shown, path):
    """The study file as a TOML document. A UTF-8 byte-order mark (as some editors write) is
    skipped; bytes that are not UTF-8 are named by line and column."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise StudyError(f"{shown}: cannot read the study file: {e.strerror}") from None
    text = decode_text(shown, data)
    try:
        return tomllib.loads(text)
    except tomllib.TOMLDecodeError as e:
        raise StudyError(f"{shown}: {e}") from None


def decode_text(shown, data):
    """`data` decoded as UTF-8 without its byte-order mark; StudyError naming the line and
    column of the first byte that is not UTF-8."""
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError as e:
        line = data.count(b"\n", 0, e.start) + 1
        column = e.start - (data.rfind(b"\n", 0, e.start) + 1) + 1
        raise StudyError(f"{shown} line {line}: byte 0x{data[e.start]:02x} at column {column} "
                         "is not UTF-8 text: save the file as UTF-8") from None


class Study:
    """A study file: base deck, parameters, design, outcomes, run options."""

    def __init__(self, path, folder=None, quelm=None):
        self.path = os.path.abspath(path)
        self.shown = str(path)
        here = os.path.dirname(self.path)
        top = _Checker(path, "")
        top.prefix = str(path)
        doc = _read_toml(path, self.path)
        extra = sorted(set(doc) - SECTIONS)
        if extra:
            top.fail(f'unknown section "{extra[0]}" (known: {", ".join(sorted(SECTIONS))})')
        st = top.table(doc, "study")
        c = _Checker(path, "[study]")
        c.unknown(st, STUDY_KEYS)
        deck = c.string(st, "deck", required=True)
        self.deck_path = os.path.join(here, deck)
        if not os.path.isfile(self.deck_path):
            c.fail(f'deck "{deck}": no such file' if not os.path.exists(self.deck_path) else
                   f'deck "{deck}": not a file')
        stem = os.path.splitext(os.path.basename(self.path))[0]
        given = folder or c.string(st, "folder") or stem + "-runs"
        self.folder = os.path.abspath(os.path.join(here, given) if not folder else folder)
        if os.path.exists(self.folder) and not os.path.isdir(self.folder):
            c.fail(f'folder "{given}": a file is there, not a folder')
        q = quelm or c.string(st, "quelm")
        self.quelm = os.path.abspath(q if quelm else os.path.join(here, q)) if q else None
        self.timeout = c.real("timeout", st.get("timeout", 600), above=0,
                              at_most=LONGEST_TIMEOUT)
        self.precision = st.get("precision", "single")
        if self.precision not in PRECISIONS:
            c.fail(f'precision: expected "single" or "double", found {_shown(self.precision)}')
        params = doc.get("parameter", [])
        if not isinstance(params, list):
            top.fail(f"parameter must be written as [[parameter]] tables, found {_shown(params)}")
        self.parameters = [Parameter(p, n + 1, top) for n, p in enumerate(params)]
        if not self.parameters:
            top.fail("no [[parameter]] to vary")
        names = [p.name for p in self.parameters]
        for n in names:
            if names.count(n) > 1:
                top.fail(f'two parameters share the name "{n}"')
        # One deck value set by two parameters would hold only the last one's value while the
        # table shows both (aliases of one value are caught against the deck's positions).
        owner = {}
        for p in self.parameters:
            for k in p.keys:
                if k in owner:
                    what = (f'parameter "{p.name}" names {k} twice' if owner[k] is p else
                            f'parameters "{owner[k].name}" and "{p.name}" both set {k}')
                    top.fail(f"{what}: a deck value can follow one parameter only")
                owner[k] = p
        self.design = top.table(doc, "design")
        c = _Checker(path, "[design]")
        c.unknown(self.design, DESIGN_KEYS)
        kind = self.design.get("kind")
        if kind is None:
            c.fail(f"kind is missing (one of {', '.join(DESIGNS)})")
        if kind not in DESIGNS:
            c.fail(f"kind: expected one of {', '.join(DESIGNS)}, found {_shown(kind)}")
        self.kind = kind
        if kind == "latin-hypercube":
            self.samples = c.integer(self.design, "samples", None, 1)
            self.seed = c.integer(self.design, "seed", 0, 0)
            for p in self.parameters:
                p.range_needed()
        elif kind == "cases":
            self.cases_file = os.path.join(here, c.string(self.design, "file", required=True))
            if not os.path.isfile(self.cases_file):
                c.fail(f'file "{self.design["file"]}": ' +
                       ("not a file" if os.path.exists(self.cases_file) else "no such file"))
        else:
            for p in self.parameters:
                if p.values is None:
                    p.range_needed()
        out = top.table(doc, "outcomes")
        c = _Checker(path, "[outcomes]")
        c.unknown(out, OUTCOME_KEYS)
        self.recovery_pv = (c.reals(out, "recovery_at_pv", above=0) if "recovery_at_pv" in out
                            else [])
        self.breakthrough_wor = c.real("breakthrough_wor", out.get("breakthrough_wor", 0.1),
                                       at_least=0)
        self.here = here
