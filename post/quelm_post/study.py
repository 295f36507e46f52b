"""Parameter studies: one base deck, values changed in place per case, every case run in its own
folder (a local pool of processes or a Dask cluster), outcomes gathered into one table.

Layout of a study folder:
  study.json          the cases of the design (checked again when a study resumes)
  case-0001/          BE3.DAT of the case, the outputs of its run, result.json when done
  results.csv         parameters and outcomes of every case, sorted by case id
  figures/<outcome>.png
"""

import csv
import ctypes
import itertools
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import tomllib
import uuid

import numpy as np

from .records import ParseError
from .run import Run

DECK = "BE3.DAT"
RESULT = "result.json"
MANIFEST = "study.json"
CSV_NAME = "results.csv"
DESIGNS = ("grid", "one-at-a-time", "latin-hypercube", "cases")


class StudyError(Exception):
    """A study file, a base deck or a study folder that cannot be used."""


# ---------------------------------------------------------------------------------------------
# Deck values in place.

INTEGER = re.compile(r"[-+]?\d+")
NUMBER = re.compile(r"[-+]?(\d+\.?\d*|\.\d+)([EeDd]?[-+]?\d+)?")


def read_positions(deck_dir, quelm):
    """The parsed deck of `deck_dir` (quelm --check --json) with its "positions"."""
    p = subprocess.run([quelm, "--check", "--json"], cwd=deck_dir, capture_output=True,
                       text=True)
    if p.returncode != 0:
        raise StudyError(f"{os.path.join(deck_dir, DECK)}: quelm refuses the deck: "
                         f"{p.stderr.strip()}")
    deck = json.loads(p.stdout)
    if "positions" not in deck:
        raise StudyError("this quelm gives no value positions with --check --json")
    return deck


def deck_lines(text):
    """Lines of a deck with their line ends, so that a rewrite keeps them byte for byte."""
    return text.splitlines(keepends=True)


def field_text(lines, pos):
    line, first, last = pos
    body = lines[line - 1].rstrip("\r\n")
    return body[first - 1:last]


def number_text(value, width, integer):
    """The shortest text of `value` that reads back as the same single-precision real (or the
    integer), or None when even that is wider than `width`."""
    if integer:
        if float(value) != int(value):
            return None
        s = str(int(value))
        return s if len(s) <= width else None
    target = np.float32(value)
    for digits in range(1, 10):
        g = f"{value:.{digits}g}"
        if np.float32(float(g)) != target:
            continue
        if "." not in g and "e" not in g and len(g) + 2 <= width:
            g += ".0"  # a real stays a real where it fits
        # The plain form where it fits, else a compact exponent or no leading zero.
        for s in (g, _compact_exponent(f"{value:.{digits - 1}E}"), re.sub(r"^(-?)0\.", r"\1.", g)):
            if len(s) <= width and np.float32(float(s)) == target:
                return s
        return None
    return None


def _compact_exponent(s):
    mant, exp = s.split("E")
    e = int(exp)
    mant = mant.rstrip("0").rstrip(".") if "." in mant else mant
    return f"{mant}E{e}"


def change_values(text, positions, changes):
    """`text` with each value named in `changes` ({key: number}) rewritten right-justified in
    its own columns; every other byte stays. Raises StudyError for a key the deck does not have,
    a field that is not a plain number, or a value that does not fit."""
    lines = deck_lines(text)
    spans = {}
    for key, value in changes.items():
        pos = positions.get(key)
        if pos is None:
            raise StudyError(f'the deck has no value "{key}"')
        line, first, last = pos
        old = field_text(lines, pos)
        if "*" in old:
            raise StudyError(f'{key}: line {line} holds the repeat "{old.strip()}", which gives '
                             "several values: write them out one by one in the base deck")
        if not NUMBER.fullmatch(old.strip()):
            raise StudyError(f'{key}: line {line} columns {first}-{last} hold "{old}", not a '
                             "number")
        if (line, first) in spans:
            raise StudyError(f"{key} and {spans[(line, first)]} are one value of the deck")
        spans[(line, first)] = key
        body = lines[line - 1].rstrip("\r\n")
        # The field reaches left over the blanks before the value, up to one blank after the
        # previous value (or a comma, or the start of the line): the value stays right-justified
        # and ends in its own last column, and its neighbours keep theirs.
        start = first
        while start > 1 and body[start - 2] == " ":
            start -= 1
        if start > 1 and body[start - 2] != ",":
            start += 1
        first = min(start, first)
        width = last - first + 1
        integer = INTEGER.fullmatch(old.strip()) is not None
        new = number_text(value, width, integer)
        if new is None:
            kind = "integer " if integer else ""
            raise StudyError(f"{key} = {value!r} does not fit the {width}-column {kind}field "
                             f'"{old}" of line {line} (columns {first}-{last})')
        body = lines[line - 1]
        end = len(body.rstrip("\r\n"))
        pad = body[:end].ljust(last)
        lines[line - 1] = pad[:first - 1] + new.rjust(width) + pad[last:] + body[end:]
    return "".join(lines)


def deck_value(lines, positions, key):
    pos = positions.get(key)
    if pos is None:
        raise StudyError(f'the deck has no value "{key}"')
    old = field_text(lines, pos).strip()
    if "*" in old:
        old = old.split("*", 1)[1]
    try:
        return float(old.replace("D", "E").replace("d", "e"))
    except ValueError:
        raise StudyError(f'{key}: "{old}" is not a number') from None


# ---------------------------------------------------------------------------------------------
# The study file and its design.


class Parameter:
    def __init__(self, entry, n):
        self.keys = entry.get("keys") or ([entry["key"]] if "key" in entry else None)
        if not self.keys:
            raise StudyError(f"parameter {n}: give key = \"section.NAME\" (or keys = [...])")
        self.name = entry.get("name", self.keys[0])
        self.values = entry.get("values")
        self.low, self.high = entry.get("low"), entry.get("high")
        self.scale = entry.get("scale", "linear")
        self.digits = int(entry.get("digits", 4))
        self.levels = entry.get("levels", 3)
        if self.scale not in ("linear", "log"):
            raise StudyError(f"{self.name}: scale is linear or log, found {self.scale!r}")
        if self.low is not None and self.high is not None:
            if self.scale == "log" and not (self.low > 0 and self.high > 0):
                raise StudyError(f"{self.name}: a log scale needs low and high above 0")

    def range_needed(self):
        if self.low is None or self.high is None:
            raise StudyError(f"{self.name}: the design needs low and high")

    def level_values(self):
        """The values of a grid or one-at-a-time design."""
        if self.values is not None:
            return [float(v) for v in self.values]
        self.range_needed()
        if self.levels < 2:
            raise StudyError(f"{self.name}: levels must be at least 2")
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


class Study:
    """A study file: base deck, parameters, design, outcomes, run options."""

    def __init__(self, path, folder=None, quelm=None):
        self.path = os.path.abspath(path)
        here = os.path.dirname(self.path)
        try:
            with open(self.path, "rb") as f:
                study_file = tomllib.load(f)
        except (OSError, tomllib.TOMLDecodeError) as e:
            raise StudyError(f"{path}: {e}") from None
        st = study_file.get("study", {})
        if "deck" not in st:
            raise StudyError(f'{path}: [study] needs deck = "path/to/BE3.DAT"')
        self.deck_path = os.path.join(here, st["deck"])
        stem = os.path.splitext(os.path.basename(self.path))[0]
        self.folder = os.path.abspath(folder or os.path.join(here, st.get("folder", stem + "-runs")))
        self.quelm = os.path.abspath(quelm or os.path.join(here, st["quelm"])) if (
            quelm or "quelm" in st) else None
        self.timeout = float(st.get("timeout", 600))
        self.parameters = [Parameter(p, n + 1) for n, p in enumerate(study_file.get("parameter", []))]
        if not self.parameters:
            raise StudyError(f"{path}: no [[parameter]] to vary")
        names = [p.name for p in self.parameters]
        if len(set(names)) != len(names):
            raise StudyError(f"{path}: two parameters share a name")
        self.design = study_file.get("design", {})
        kind = self.design.get("kind")
        if kind not in DESIGNS:
            raise StudyError(f"{path}: [design] kind is one of {', '.join(DESIGNS)}, "
                             f"found {kind!r}")
        self.kind = kind
        out = study_file.get("outcomes", {})
        self.recovery_pv = [float(v) for v in out.get("recovery_at_pv", [])]
        self.breakthrough_wor = float(out.get("breakthrough_wor", 0.1))
        self.here = here


def design_cases(study, base):
    """[(case id, {parameter name: value}, label)] of the design; `base` holds each
    parameter's value in the base deck."""
    ps = study.parameters
    d = study.design
    rows = []
    if study.kind == "grid":
        for combo in itertools.product(*[p.level_values() for p in ps]):
            rows.append((dict(zip([p.name for p in ps], combo)), "grid"))
    elif study.kind == "one-at-a-time":
        rows.append((dict(base), "base"))
        for p in ps:
            for v in p.level_values():
                if v == base[p.name]:
                    continue
                values = dict(base)
                values[p.name] = v
                rows.append((values, p.name))
    elif study.kind == "latin-hypercube":
        n = d.get("samples")
        if not isinstance(n, int) or n < 1:
            raise StudyError("[design] latin-hypercube needs samples = N (at least 1)")
        rng = np.random.default_rng(d.get("seed", 0))
        columns = {}
        for p in ps:
            p.range_needed()
            # One sample in each of the n equal strata, the strata shuffled per parameter.
            u = (rng.permutation(n) + rng.random(n)) / n
            columns[p.name] = [p.rounded(v) for v in p.from_unit(u)]
        for i in range(n):
            rows.append(({p.name: columns[p.name][i] for p in ps}, "sample"))
    else:
        name = d.get("file")
        if not name:
            raise StudyError('[design] cases needs file = "cases.csv"')
        path = os.path.join(study.here, name)
        try:
            with open(path, newline="") as f:
                table = list(csv.DictReader(f))
        except OSError as e:
            raise StudyError(f"{path}: {e}") from None
        for n, r in enumerate(table, start=2):
            values = dict(base)
            for k, v in r.items():
                if k not in values:
                    raise StudyError(f"{path}: column {k!r} names no parameter")
                if v is not None and v.strip():
                    try:
                        values[k] = float(v)
                    except ValueError:
                        raise StudyError(f"{path} line {n}: {k} = {v!r} is not a number") from None
            rows.append((values, "case"))
    return [(f"case-{i:04d}", values, label) for i, (values, label) in enumerate(rows, start=1)]


# ---------------------------------------------------------------------------------------------
# One case, on whatever machine runs it.


def _child_setup():
    # quelm gets the interrupt of the terminal, and dies with the process that started it (a
    # lost worker leaves no run writing into a case folder).
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def _write_atomic(path, text):
    tmp = f"{path}.tmp-{uuid.uuid4().hex}"
    with open(tmp, "w") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)


def _status(code, message):
    if code == 0:
        return "ok"
    if "BE3.DAT" in message or "cannot open" in message or "cannot create" in message:
        return "refused"
    return "failed"


def run_case(case_dir, quelm, timeout, recovery_pv, breakthrough_wor):
    """Runs quelm on the deck of `case_dir`, extracts the outcomes and writes result.json
    (atomically, last). Returns the result. Earlier outputs of the case are removed first."""
    for name in os.listdir(case_dir):
        if name == DECK:
            continue
        p = os.path.join(case_dir, name)
        shutil.rmtree(p, ignore_errors=True) if os.path.isdir(p) else os.remove(p)
    # The run is made in a private folder and its files moved up when it ends, so that a run
    # abandoned on a lost machine can never mix its files with those of the run that redoes it.
    work = os.path.join(case_dir, f".run-{uuid.uuid4().hex}")
    os.mkdir(work)
    shutil.copy(os.path.join(case_dir, DECK), work)
    try:
        p = subprocess.run([quelm], cwd=work, capture_output=True, text=True, timeout=timeout,
                           preexec_fn=_child_setup)
        code, err = p.returncode, p.stderr
    except subprocess.TimeoutExpired:
        code, err = -1, f"quelm: no end within {timeout:g} s: the run was stopped"
    if code in (-signal.SIGINT, -signal.SIGTERM, -signal.SIGKILL):
        shutil.rmtree(work, ignore_errors=True)
        raise RuntimeError(f"{case_dir}: the run was interrupted (signal {-code})")
    for name in os.listdir(work):
        if name != DECK:
            os.replace(os.path.join(work, name), os.path.join(case_dir, name))
    shutil.rmtree(work, ignore_errors=True)
    lines = [l for l in err.splitlines() if l.strip()]
    message = lines[0] if lines else ""
    result = {"exit_status": code, "status": _status(code, message), "message": message}
    try:
        result.update(outcomes(Run(case_dir), recovery_pv, breakthrough_wor))
    except (ParseError, RuntimeError, ValueError, KeyError, IndexError) as e:
        if code == 0:
            result["status"] = "unreadable"
            result["message"] = str(e).splitlines()[0]
    _write_atomic(os.path.join(case_dir, RESULT), json.dumps(result, sort_keys=True) + "\n")
    return result


# ---------------------------------------------------------------------------------------------
# Outcomes of a run folder.

INJECTOR_TYPES = {2, 3, -2, -3, -12, -13}


def _num(v):
    return float("nan") if v is None else float(v)


def outcome_names(recovery_pv):
    return (["final_recovery"] + [f"recovery_at_{pv:g}_pv" for pv in recovery_pv] +
            ["breakthrough_time", "peak_injector_pressure", "peak_kfac", "cum_gas_mscf",
             "oil_balance", "gas_balance", "water_balance", "max_abs_oil_balance",
             "max_abs_gas_balance", "max_abs_water_balance"])


def outcomes(run, recovery_pv, breakthrough_wor):
    """Outcomes of a finished run: recovery (fraction of the oil in place) at the end and at
    given injected pore volumes, the first summary time whose producing WOR exceeds
    `breakthrough_wor`, the peak calculated bottom-hole pressure of an injector over the well
    reports, the peak KFAC = 10^(PHIRED x PERMFAC) over the porosity-reduction maps, the
    cumulative gas, and the material balances (%) of the last summary block and their largest
    magnitudes. A quantity the run did not print is NaN."""
    rows = run.summary
    col = {name: i for i, name in enumerate(
        ["N", "TIME", "PAVG", "QO", "CUMO", "QG", "CUMG", "REC", "QW", "CUMW", "WOR", "PV",
         "QWI"])}
    out = dict.fromkeys(outcome_names(recovery_pv), float("nan"))
    if rows:
        out["final_recovery"] = _num(rows[-1][col["REC"]])
        out["cum_gas_mscf"] = _num(rows[-1][col["CUMG"]])
        pv = np.array([_num(r[col["PV"]]) for r in rows])
        rec = np.array([_num(r[col["REC"]]) for r in rows])
        for x in recovery_pv:
            # Linear between summary lines, from (0, 0); beyond the last line it is unknown.
            xs, ys = np.concatenate(([0.0], pv)), np.concatenate(([0.0], rec))
            ok = ~np.isnan(xs) & ~np.isnan(ys)
            if ok.any() and x <= xs[ok].max() and np.all(np.diff(xs[ok]) >= 0):
                out[f"recovery_at_{x:g}_pv"] = float(np.interp(x, xs[ok], ys[ok]))
        for r in rows:
            wor = r[col["WOR"]]
            if wor is not None and wor > breakthrough_wor:
                out["breakthrough_time"] = float(r[col["TIME"]])
                break
    injectors = set()
    for period in run.deck["periods"]:
        for w in period["wells"] or []:
            if w["WTYPE"] in INJECTOR_TYPES:
                injectors.add(w["WELLID"])
    bhfp = [row[4] for rep in run.report.wells for row in rep["rows"]
            if row[0] in injectors and row[4] is not None]
    if bhfp:
        out["peak_injector_pressure"] = float(max(bhfp))
    micro = run.deck.get("microbial")
    phired = [v for e in run.report.entries if "PHIRED" in e.maps
              for layer in e.maps["PHIRED"] for row in layer for v in row if v is not None]
    if micro and phired:
        out["peak_kfac"] = float(10.0 ** (max(phired) * micro["PERMFAC"]))
    blocks = [e.values for e in run.report.entries if e.values is not None]
    if blocks:
        out["cum_gas_mscf"] = _num(blocks[-1][27])  # E10.4 of the block, finer than the table
    for n, phase in enumerate(("oil", "gas", "water")):
        series = [_num(b[21 + n]) for b in blocks]
        if series:
            out[f"{phase}_balance"] = series[-1]
            out[f"max_abs_{phase}_balance"] = float(np.nanmax(np.abs(series)))
    return out


# ---------------------------------------------------------------------------------------------
# The study: case folders, execution, table and figures.


def _fmt(v):
    if isinstance(v, float):
        return "" if math.isnan(v) else repr(v)
    return str(v)


def prepare(study, quelm):
    """Writes the manifest and every case deck; returns the cases."""
    base_dir = os.path.dirname(os.path.abspath(study.deck_path))
    if not os.path.isfile(study.deck_path):
        raise StudyError(f"{study.deck_path}: no such deck")
    if os.path.basename(study.deck_path) != DECK:
        raise StudyError(f"{study.deck_path}: the base deck must be named {DECK}")
    deck = read_positions(base_dir, quelm)
    positions = {k: tuple(v) for k, v in deck["positions"].items()}
    with open(study.deck_path, newline="", encoding="latin-1") as f:
        text = f.read()
    lines = deck_lines(text)
    base = {p.name: deck_value(lines, positions, p.keys[0]) for p in study.parameters}
    cases = design_cases(study, base)
    decks = []
    for case_id, values, label in cases:
        changes = {k: values[p.name] for p in study.parameters for k in p.keys}
        try:
            decks.append(change_values(text, positions, changes))
        except StudyError as e:
            raise StudyError(f"{case_id}: {e}") from None
    manifest = {"format": "quelm-study", "version": 1, "base_deck": study.deck_path,
                "parameters": {p.name: p.keys for p in study.parameters},
                "cases": [{"id": c, "label": l, "values": v} for c, v, l in cases]}
    os.makedirs(study.folder, exist_ok=True)
    mpath = os.path.join(study.folder, MANIFEST)
    if os.path.exists(mpath):
        with open(mpath) as f:
            old = json.load(f)
        if old != json.loads(json.dumps(manifest)):
            raise StudyError(f"{study.folder} holds another study (its {MANIFEST} differs): "
                             "choose another folder or remove it")
    else:
        _write_atomic(mpath, json.dumps(manifest, indent=1, sort_keys=True) + "\n")
    for (case_id, _, _), text_out in zip(cases, decks):
        d = os.path.join(study.folder, case_id)
        os.makedirs(d, exist_ok=True)
        p = os.path.join(d, DECK)
        if not os.path.exists(os.path.join(d, RESULT)):
            with open(p, "w", newline="", encoding="latin-1") as f:
                f.write(text_out)
    return cases


def read_result(folder, case_id):
    try:
        with open(os.path.join(folder, case_id, RESULT)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


class Progress:
    def __init__(self, total, done, failed, stream):
        self.total, self.done, self.failed, self.stream = total, done, failed, stream
        self.start, self.new = time.monotonic(), 0

    def case(self, result):
        self.done += 1
        self.new += 1
        if result["status"] != "ok":
            self.failed += 1
        self.show()

    def show(self):
        if self.stream is None:
            return
        left = self.total - self.done
        eta = ""
        if self.new and left:
            eta = f", about {(time.monotonic() - self.start) / self.new * left:.0f} s left"
        self.stream.write(f"\r{self.done}/{self.total} cases done, {self.failed} failed, "
                          f"{left} remaining{eta}   ")
        if not left:
            self.stream.write("\n")
        self.stream.flush()


def _pool_init():
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the study process handles Ctrl-C


def execute(study, quelm, todo, progress, workers=None, scheduler=None):
    """Runs the cases `todo` (case ids) and reports each one to `progress`."""
    args = [(os.path.join(study.folder, c), quelm, study.timeout, study.recovery_pv,
             study.breakthrough_wor) for c in todo]
    if not args:
        return
    if scheduler:
        _execute_dask(scheduler, todo, args, progress)
        return
    from concurrent.futures import ProcessPoolExecutor, as_completed
    pool = ProcessPoolExecutor(max_workers=workers or os.cpu_count() or 1, initializer=_pool_init)
    try:
        futures = [pool.submit(run_case, *a) for a in args]
        for f in as_completed(futures):
            progress.case(f.result())
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


def _execute_dask(address, todo, args, progress):
    try:
        from distributed import Client, as_completed
    except ImportError:
        raise StudyError("--scheduler needs Dask distributed (Debian: python3-distributed)") from None
    with Client(address, timeout=30) as client:
        def importable():
            import quelm_post.study  # noqa: F401
            return True
        try:
            client.run(importable)
        except ImportError:
            raise StudyError("the Dask workers cannot import quelm_post: start them with "
                             "PYTHONPATH=<quelm>/post") from None
        # Keys name the case folder, so that two studies on one cluster never share a task.
        futures = [client.submit(run_case, *a, key=f"quelm-case-{uuid.uuid4().hex}-{c}",
                                 pure=False) for c, a in zip(todo, args)]
        try:
            for f in as_completed(futures):
                progress.case(f.result())
        finally:
            client.cancel(futures)


def gather(study, cases):
    """The table of every case with a result: parameters, then outcomes; sorted by case id."""
    names = outcome_names(study.recovery_pv)
    header = (["case", "label"] + [p.name for p in study.parameters] +
              ["status", "exit_status", "message"] + names)
    rows = []
    for case_id, values, label in sorted(cases):
        r = read_result(study.folder, case_id)
        if r is None:
            continue
        rows.append([case_id, label] + [values[p.name] for p in study.parameters] +
                    [r["status"], r["exit_status"], r["message"]] +
                    [r.get(n, float("nan")) for n in names])
    _write_atomic(os.path.join(study.folder, CSV_NAME), _csv_text(header, rows))
    return header, rows


def _csv_text(header, rows):
    import io
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\n")
    w.writerow(header)
    for r in rows:
        w.writerow([_fmt(v) for v in r])
    return buf.getvalue()


def figures(study, header, rows):
    """One PNG per outcome: a sensitivity chart for a one-at-a-time design (the outcome range
    each parameter spans around the base case), scatter plots of the outcome against each
    parameter otherwise. Returns the paths written."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    out_dir = os.path.join(study.folder, "figures")
    os.makedirs(out_dir, exist_ok=True)
    at = {h: i for i, h in enumerate(header)}
    ok = [r for r in rows if r[at["status"]] == "ok"]
    paths = []
    for name in outcome_names(study.recovery_pv):
        ys = [r[at[name]] for r in ok]
        if not ys or all(math.isnan(y) for y in ys):
            continue
        if study.kind == "one-at-a-time":
            fig = _sensitivity_figure(plt, study, at, ok, name)
        else:
            fig = _scatter_figure(plt, study, at, ok, name)
        if fig is None:
            continue
        path = os.path.join(out_dir, f"{name}.png")
        fig.savefig(path, dpi=100)
        plt.close(fig)
        paths.append(path)
    return paths


def _sensitivity_figure(plt, study, at, ok, name):
    base = [r for r in ok if r[at["label"]] == "base"]
    if not base or math.isnan(base[0][at[name]]):
        return None
    y0 = base[0][at[name]]
    bars = []
    for p in study.parameters:
        pts = [(r[at[p.name]], r[at[name]]) for r in ok
               if r[at["label"]] == p.name and not math.isnan(r[at[name]])]
        pts.append((base[0][at[p.name]], y0))
        pts.sort()
        bars.append((p.name, pts))
    fig, ax = plt.subplots(figsize=(7, 1.2 + 0.6 * len(bars)))
    for n, (pname, pts) in enumerate(bars):
        lo = min(y for _, y in pts)
        hi = max(y for _, y in pts)
        ax.barh(n, hi - lo, left=lo, color="tab:blue", alpha=0.6)
        (x_lo, y_at_lo), (x_hi, y_at_hi) = pts[0], pts[-1]
        ax.annotate(f"{x_lo:g}", (y_at_lo, n), ha="center", va="bottom", fontsize=8)
        ax.annotate(f"{x_hi:g}", (y_at_hi, n), ha="center", va="top", fontsize=8)
    ax.axvline(y0, color="k", lw=1)
    ax.margins(x=0.08)
    ax.set_yticks(range(len(bars)), [b[0] for b in bars])
    ax.set_xlabel(f"{name} (base case {y0:.4g}); labels: parameter values at the ends")
    ax.set_title(f"Sensitivity of {name}, one parameter at a time")
    fig.tight_layout()
    return fig


def _scatter_figure(plt, study, at, ok, name):
    ps = study.parameters
    fig, axes = plt.subplots(1, len(ps), figsize=(3.2 * len(ps) + 0.8, 3.2), squeeze=False)
    for ax, p in zip(axes[0], ps):
        ax.scatter([r[at[p.name]] for r in ok], [r[at[name]] for r in ok], s=14)
        if p.scale == "log":
            ax.set_xscale("log")
        ax.set_xlabel(p.name)
    axes[0][0].set_ylabel(name)
    fig.suptitle(f"{name} against each parameter ({study.kind})")
    fig.tight_layout()
    return fig


def run_study(study_path, workers=None, scheduler=None, folder=None, quelm=None,
              stream=sys.stderr, plots=True):
    """Prepares, runs (only the cases without a result), gathers and plots a study. Returns
    (header, rows)."""
    from .run import find_quelm
    study = Study(study_path, folder=folder, quelm=quelm)
    exe = os.path.abspath(study.quelm or find_quelm())
    cases = prepare(study, exe)
    results = {c: read_result(study.folder, c) for c, _, _ in cases}
    todo = [c for c, _, _ in cases if results[c] is None]
    failed = sum(1 for r in results.values() if r is not None and r["status"] != "ok")
    progress = Progress(len(cases), len(cases) - len(todo), failed, stream)
    progress.show()
    try:
        execute(study, exe, todo, progress, workers=workers, scheduler=scheduler)
    finally:
        header, rows = gather(study, cases)
    if plots:
        figures(study, header, rows)
    return header, rows


def main(argv=None):
    import argparse
    ap = argparse.ArgumentParser(
        prog="quelm-study",
        description="Runs the cases of a parameter study and gathers their outcomes.")
    ap.add_argument("study", help="the study file (TOML)")
    ap.add_argument("--workers", type=int, help="local worker processes (default: one per core)")
    ap.add_argument("--scheduler", metavar="ADDRESS",
                    help="run on the Dask cluster of this scheduler (tcp://host:8786)")
    ap.add_argument("--folder", help="study folder (default: from the study file)")
    ap.add_argument("--quelm", help="the quelm binary (default: $QUELM or the build)")
    ap.add_argument("--no-plots", action="store_true", help="write the table only")
    a = ap.parse_args(argv)
    if a.workers is not None and a.workers < 1:
        ap.error("--workers must be at least 1")
    try:
        header, rows = run_study(a.study, workers=a.workers, scheduler=a.scheduler,
                                 folder=a.folder, quelm=a.quelm, plots=not a.no_plots)
    except StudyError as e:
        print(f"quelm-study: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("\nquelm-study: stopped; run the same command again to run the missing cases",
              file=sys.stderr)
        return 130
    status = header.index("status")
    bad = [r for r in rows if r[status] != "ok"]
    folder = Study(a.study, folder=a.folder).folder
    print(f"{len(rows)} cases, {len(bad)} not ok; table {os.path.join(folder, CSV_NAME)}")
    return 0
