"""A finished run folder as pandas DataFrames: the deck as quelm parses it, the summary table,
the summary blocks and well reports of the printed report, its array maps and the
oil-saturation snapshots. Column names carry their units as the CSV files do."""

import os

import numpy as np
import pandas as pd

from .run import BLOCK_COLUMNS, SUMMARY_COLUMNS, WELL_COLUMNS, RunRecords, layouts

# Integer columns of each table: nullable integers, so that a field printed as asterisks is
# a missing value without turning the whole column into reals.
_SUMMARY_INTS = {"N"}
_BLOCK_INTS = {"REPORT LINE", "STEP", "DPMAX I", "DPMAX J", "DPMAX K", "OIL DSMAX I",
               "OIL DSMAX J", "OIL DSMAX K", "GAS DSMAX I", "GAS DSMAX J", "GAS DSMAX K",
               "WATER DSMAX I", "WATER DSMAX J", "WATER DSMAX K"}
_WELL_INTS = {"WELL REPORT", "I", "J", "K"}
_TEXT = {"WELL", "ARRAY", "FILE", "LABEL"}

MAP_COLUMNS = ["REPORT", "TIME (DAY)", "STEP", "I", "J", "K", "ARRAY", "VALUE"]
MAP_ARRAY_COLUMNS = ["ARRAY", "QUANTITY", "UNIT"]
SNAPSHOT_COLUMNS = ["SNAPSHOT", "FILE", "TIME (DAY)", "I", "J", "K", "SO (FRACTION)"]
SNAPSHOT_TIME_COLUMNS = ["SNAPSHOT", "FILE", "DUE TIME (DAY)", "TIME (DAY)", "STEP",
                         "LATEST TIME (DAY)", "LABEL"]

# Standard error of a run, saved by the user beside its outputs (quelm 2> quelm.err).
STDERR_FILE = "quelm.err"
WARNING_PREFIX = "quelm: warning:"


def _frame(columns, rows, ints=(), text=_TEXT):
    """DataFrame of `rows` (lists, None for a missing value): integer columns as nullable
    integers, text columns as text, every other column as reals with NaN for missing."""
    data = {}
    for n, name in enumerate(columns):
        values = [r[n] for r in rows]
        if name in ints:
            data[name] = pd.array(values, dtype="Int64")
        elif name in text:
            data[name] = pd.array(values, dtype=object)
        else:
            data[name] = np.array([np.nan if v is None else v for v in values], dtype=float)
    return pd.DataFrame(data, columns=columns)


def read_warnings(run_dir, path=None):
    """(warning lines, file they came from) of the run's saved standard error: the lines
    beginning "quelm: warning:". Without such a file the warnings are not known: (None, path)."""
    path = path or os.path.join(run_dir, STDERR_FILE)
    if not os.path.isfile(path):
        return None, path
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [l.rstrip("\r\n") for l in f]
    return [l for l in lines if l.startswith(WARNING_PREFIX)], path


def _snapshot_times(deck, summary, blocks, count):
    """Rows of SNAPSHOT_TIME_COLUMNS for snapshots 1..count. Snapshot n is written after the
    first step whose time reaches n times the interval, one file per step. When every step's
    time is known (a summary line or block for each step), the time is exact; otherwise, when
    no step is longer than the interval, the snapshot falls between its due time and the
    first known step at or after it (or the due time plus the longest step)."""
    interval = float(deck["snapshots"]["interval"])
    steps = {}
    for n, t in zip(summary["N"], summary["TIME (DAY)"]):
        if n is not pd.NA and not np.isnan(t):
            steps[int(n)] = float(t)
    for n, t in zip(blocks["STEP"], blocks["TIME (DAY)"]):
        if n is not pd.NA and not np.isnan(t):
            steps[int(n)] = float(t)
    order = sorted(steps)
    exact = {}
    if order and order == list(range(1, order[-1] + 1)):
        due = 1
        for s in order:
            if due <= count and steps[s] - due * interval >= 0:
                exact[due] = (steps[s], s)
                due += 1
    dtmax = max((p.get("DTMAX", np.inf) for p in deck["periods"]), default=np.inf)
    times = sorted(steps.values())
    prefix = deck["snapshots"]["prefix"]
    rows = []
    for n in range(1, count + 1):
        due_t = n * interval
        name = f"{prefix}SO{n:02d}.DAT"
        if n in exact:
            t, s = exact[n]
            rows.append([n, name, due_t, t, s, t, f"{name}, day {t:g} (step {s})"])
            continue
        latest = np.nan
        if dtmax <= interval:
            later = [t for t in times if t >= due_t]
            latest = min(later[0] if later else np.inf, due_t + dtmax)
        if latest == due_t:  # written at a step that ended on its due time
            rows.append([n, name, due_t, due_t, None, due_t, f"{name}, day {due_t:g}"])
            continue
        label = (f"{name}, day {due_t:g} to {latest:g}" if not np.isnan(latest)
                 else f"{name}, day {due_t:g} or later")
        rows.append([n, name, due_t, None, None, latest, label])
    return rows


class RunResults:
    """The results of one finished run folder as DataFrames. `deck` is the dict of `quelm
    --check --json`; `summary`, `blocks`, `wells`, `maps`, `map_arrays`, `snapshots` and
    `snapshot_times` are DataFrames with the columns of the CSV files of the same names;
    `warnings` are the warning lines of the saved standard error (None when the folder holds
    none); `notes` say which outputs end early (a run stopped, a full disk) and how far they
    were read; `parsed` holds the values as printed (quelm_post.run.RunRecords)."""

    def __init__(self, run_dir, stderr=None):
        parsed = RunRecords(run_dir)
        self.parsed = parsed
        self.notes = parsed.notes
        self.dir = parsed.dir
        self.deck = parsed.deck
        self.title = self.deck["title"]
        self.shape = parsed.shape
        self.report_path, self.summary_path = parsed.report_path, parsed.summary_path

        self.summary = _frame(SUMMARY_COLUMNS, parsed.summary, _SUMMARY_INTS)
        entries = parsed.report.entries
        self.blocks = _frame(["REPORT LINE"] + BLOCK_COLUMNS,
                             [[e.line] + e.values for e in entries if e.values is not None],
                             _BLOCK_INTS)
        rows = [[n, w["time"]] + r for n, w in enumerate(parsed.report.wells, start=1)
                for r in w["rows"]]
        self.wells = _frame(["WELL REPORT", "TIME (DAY)"] + WELL_COLUMNS, rows, _WELL_INTS)

        rows = []
        for n, e in enumerate(entries):
            for name, layers in e.maps.items():
                for k, layer in enumerate(layers, start=1):
                    for j, row in enumerate(layer, start=1):
                        for i, v in enumerate(row, start=1):
                            rows.append([n, e.time, e.step, i, j, k, name, v])
        self.maps = _frame(MAP_COLUMNS, rows, {"REPORT", "STEP", "I", "J", "K"})
        self.map_arrays = _frame(MAP_ARRAY_COLUMNS,
                                 [[m.name, m.label, m.unit] for m in layouts().MAPS],
                                 text=set(MAP_ARRAY_COLUMNS))

        times = (_snapshot_times(self.deck, self.summary, self.blocks, len(parsed.snapshots))
                 if parsed.snapshots else [])
        self.snapshot_times = _frame(SNAPSHOT_TIME_COLUMNS, times, {"SNAPSHOT", "STEP"})
        rows = []
        for (number, name, layers), t in zip(parsed.snapshots, times):
            for k, layer in enumerate(layers, start=1):
                for j, row in enumerate(layer, start=1):
                    for i, v in enumerate(row, start=1):
                        rows.append([number, name, t[3], i, j, k, v])
        self.snapshots = _frame(SNAPSHOT_COLUMNS, rows, {"SNAPSHOT", "I", "J", "K"})
        self.warnings, self.warnings_path = read_warnings(self.dir, stderr)

    # -----------------------------------------------------------------------------------------

    def reports(self):
        """One row per report time of the printed report that holds maps: REPORT, TIME (DAY),
        STEP and the arrays it printed (ARRAYS, a tuple of names in the report's order)."""
        if self.maps.empty:
            return pd.DataFrame(columns=["REPORT", "TIME (DAY)", "STEP", "ARRAYS"])
        g = self.maps.groupby("REPORT", sort=True)
        out = g[["TIME (DAY)", "STEP"]].first().reset_index()
        out["ARRAYS"] = [tuple(pd.unique(a)) for _, a in g["ARRAY"]]
        return out

    def array(self, name, report=-1):
        """The map `name` of one report (its REPORT number; -1 is the last that printed it) as
        an (NZ, NY, NX) array, indices K-1, J-1, I-1."""
        m = self.maps[self.maps["ARRAY"] == name]
        if m.empty:
            raise KeyError(f"the report of {self.dir} has no {name} map")
        have = sorted(int(r) for r in pd.unique(m["REPORT"]))
        if report == -1:
            report = have[-1]
        if report not in have:
            raise KeyError(f"report {report} of {self.dir} has no {name} map")
        m = m[m["REPORT"] == report]
        nx, ny, nz = self.shape
        out = np.full((nz, ny, nx), np.nan)
        out[m["K"].to_numpy(int) - 1, m["J"].to_numpy(int) - 1,
            m["I"].to_numpy(int) - 1] = m["VALUE"].to_numpy(float)
        return out

    def snapshot(self, number):
        """Oil saturation of snapshot `number` (1 is the first) as an (NZ, NY, NX) array."""
        s = self.snapshots[self.snapshots["SNAPSHOT"] == number]
        if s.empty:
            raise KeyError(f"{self.dir} has no snapshot {number}")
        nx, ny, nz = self.shape
        out = np.full((nz, ny, nx), np.nan)
        out[s["K"].to_numpy(int) - 1, s["J"].to_numpy(int) - 1,
            s["I"].to_numpy(int) - 1] = s["SO (FRACTION)"].to_numpy(float)
        return out

    def block_edges(self):
        """x of the block faces (ft) along the first row, from the first block's face."""
        return np.concatenate([[0.0], np.cumsum(self.deck["grid"]["DX"][0][0])])

    def block_centres(self):
        e = self.block_edges()
        return (e[:-1] + e[1:]) / 2

    def layer_depths(self):
        """(NZ + 1, NX) depths (ft) of the layer tops and of the bottom of the last layer in
        each column of the first row, from ELTOP and DZ."""
        g = self.deck["grid"]
        top = np.asarray(g["ELTOP"][0], dtype=float)
        dz = np.asarray([g["DZ"][k][0] for k in range(self.shape[2])], dtype=float)
        return np.vstack([top, top + np.cumsum(dz, axis=0)])

    def final_balances(self):
        """The last summary block's balances, totals and pressure as {column: value}, or {}."""
        if self.blocks.empty:
            return {}
        keep = ["TIME (DAY)", "STEP", "AVG PRESSURE (PSIA)", "OIL MATERIAL BALANCE (%)",
                "GAS MATERIAL BALANCE (%)", "WATER MATERIAL BALANCE (%)", "CUM OIL (STB)",
                "CUM GAS (MSCF)", "CUM WATER (STB)", "CUM GAS INJECTION (MSCF)",
                "CUM WATER INJECTION (STB)", "CUM WOR (STB/STB)", "CUM GOR (SCF/STB)"]
        return {c: self.blocks[c].iloc[-1] for c in keep}


def load(run_dir, stderr=None):
    """The results of the finished run in `run_dir` (the folder holding BE3.DAT and the run's
    outputs). `stderr` names the file holding the run's standard error when it is not
    RUN/quelm.err."""
    return RunResults(os.fspath(run_dir), stderr)
