"""Figures of a loaded run: production, recovery, pressure and balances against time, and
profiles (maps for two-layer grids) of the report's arrays and of the snapshots."""

import os
import textwrap

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.collections import PolyCollection  # noqa: E402
from matplotlib.colors import LogNorm, Normalize  # noqa: E402

from .run import layouts  # noqa: E402

DPI = 100
# Profiles show every report time up to this many curves; beyond it, this many report times
# evenly spread from the first to the last.
MAX_CURVES = 12
# A quantity whose positive values span more than this ratio is drawn on a log scale.
DECADES_FOR_LOG = 100.0
# Arrays that may be drawn on a log scale: concentrations and the porosity they clog.
LOG_CANDIDATES = {"CNUT", "CMIC", "PHIRED"}
FLOW_ARRAYS = ["SO", "SW", "SG", "P"]
MICROBIAL_ARRAYS = ["CNUT", "CMIC", "PHIRED"]
TITLE_SIZE = 12
LABEL_SIZE = 10

plt.rcParams.update({"axes.titlesize": TITLE_SIZE, "axes.labelsize": LABEL_SIZE,
                     "legend.fontsize": 8, "figure.titlesize": 13})


def _col(frame, name):
    return frame[name].to_numpy(dtype=float, na_value=np.nan)


def _ratio(num, den, scale=1.0):
    with np.errstate(divide="ignore", invalid="ignore"):
        out = scale * num / den
    out[~np.isfinite(out)] = np.nan
    return out


def _suptitle(fig, run, what):
    # The run title wrapped to the figure's width (about nine characters an inch).
    width = max(30, int(fig.get_size_inches()[0] * 9))
    fig.suptitle(f"{what}\n" + textwrap.fill(run.title, width))


def production_figure(run):
    s = run.summary
    t = _col(s, "TIME (DAY)")
    qo, qw, qg = (_col(s, n) for n in ("OIL RATE (B/D)", "WATER RATE (B/D)", "GAS RATE (MCF/D)"))
    co, cw, cg = (_col(s, n) for n in ("CUM OIL (BBL)", "CUM WATER (BBL)", "CUM GAS (MCF)"))
    fig, ax = plt.subplots(2, 3, figsize=(15, 8.5))
    panels = [
        (ax[0][0], "oil and water production rates", "rate (STB/D)",
         [(qo, "oil", "tab:green"), (qw, "water", "tab:blue")]),
        (ax[0][1], "gas production rate", "gas rate (MSCF/D)", [(qg, "gas", "tab:red")]),
        (ax[0][2], "water cut", "water cut (fraction of liquid)",
         [(_ratio(qw, qo + qw), "water cut", "tab:purple")]),
        (ax[1][0], "cumulative oil and water", "cumulative production (STB)",
         [(co, "oil", "tab:green"), (cw, "water", "tab:blue")]),
        (ax[1][1], "cumulative gas", "cumulative gas (MSCF)", [(cg, "gas", "tab:red")]),
        (ax[1][2], "producing gas-oil ratio", "GOR (SCF/STB)",
         [(_ratio(qg, qo, 1000.0), "GOR", "tab:orange")]),
    ]
    for a, title, ylabel, lines in panels:
        for y, label, color in lines:
            a.plot(t, y, label=label, color=color)
        a.set_title(title)
        a.set_ylabel(ylabel)
        a.set_xlabel("time (days)")
        a.legend(loc="best")
        a.grid(alpha=0.3)
    _suptitle(fig, run, "Production (every line of the summary table)")
    fig.tight_layout()
    return fig


def recovery_figure(run):
    s = run.summary
    fig, ax = plt.subplots(figsize=(8, 5.5))
    ax.plot(_col(s, "WATER INJ (PV)"), _col(s, "OIL REC (OOIP)"), marker=".",
            color="tab:green", label="oil recovery (summary table)")
    ax.set_xlabel("water injected (pore volumes)")
    ax.set_ylabel("oil recovery (fraction of initial oil in place)")
    ax.set_title("Oil recovery against injected water")
    ax.grid(alpha=0.3)
    ax.legend(loc="best")
    fig.suptitle(textwrap.fill(run.title, 80), fontsize=9)
    fig.tight_layout()
    return fig


def pressure_balance_figure(run):
    """Average pressure from every summary-table line, the summary blocks' pressures as
    markers, and the material balances that only the summary blocks hold."""
    s, b = run.summary, run.blocks
    fig, ax = plt.subplots(1, 2, figsize=(14, 5.5))
    a = ax[0]
    a.plot(_col(s, "TIME (DAY)"), _col(s, "AVE PRES. (PSI)"), color="black",
           label="summary table (every line)")
    if not b.empty:
        a.plot(_col(b, "TIME (DAY)"), _col(b, "AVG PRESSURE (PSIA)"), linestyle="none",
               marker="o", markersize=4, markerfacecolor="none", color="tab:orange",
               label="summary blocks")
    a.set_title("Average reservoir pressure")
    a.set_ylabel("average reservoir pressure (psia)")
    a = ax[1]
    if b.empty:
        a.text(0.5, 0.5, "the report holds no summary block", ha="center", va="center",
               transform=a.transAxes)
    for name, color in (("OIL", "tab:green"), ("GAS", "tab:red"), ("WATER", "tab:blue")):
        if not b.empty:
            a.plot(_col(b, "TIME (DAY)"), _col(b, f"{name} MATERIAL BALANCE (%)"), color=color,
                   marker="o", markersize=4, linewidth=0.8, label=f"{name.lower()} balance")
    a.axhline(0.0, color="grey", linewidth=0.6)
    a.set_title("Material balance errors (summary blocks)")
    a.set_ylabel("material balance error (%)")
    for a in ax:
        a.set_xlabel("time (days)")
        a.grid(alpha=0.3)
        if a.get_legend_handles_labels()[0]:
            a.legend(loc="best")
    fig.suptitle(run.title, fontsize=9)
    fig.tight_layout()
    return fig


def _select(items):
    if len(items) <= MAX_CURVES:
        return list(items)
    picks = sorted({round(n * (len(items) - 1) / (MAX_CURVES - 1)) for n in range(MAX_CURVES)})
    return [items[p] for p in picks]


def spans_decades(name, values):
    """Whether the array `name` is drawn on a log scale: a concentration (or porosity
    reduction) whose positive values span more than DECADES_FOR_LOG."""
    if name not in LOG_CANDIDATES:
        return False
    v = np.asarray(values, dtype=float)
    v = v[np.isfinite(v) & (v > 0)]
    return v.size > 1 and v.max() / v.min() > DECADES_FOR_LOG


def _kind(name):
    """The layout of the map `name` (its label and unit)."""
    return layouts().MAP_BY_NAME[name]


def _axis_label(name):
    kind = _kind(name)
    return f"{kind.label} ({kind.unit})"


def _profiles(run, fields, series, title):
    """`series`: [(label, {field: (NZ, NY, NX) array})] in time order. One layer: a profile
    panel per field with one colour per time and one legend; two layers: one row of maps per
    time, one column per field, with block heights in proportion to DZ."""
    nz = run.shape[2]
    nf = len(fields)
    colours = plt.get_cmap("viridis")(np.linspace(0.0, 0.9, max(2, len(series))))
    if nz == 1:
        legend_width = 2.6  # inches at the right for the legend of the times
        width = 4.8 * nf + legend_width
        fig, ax = plt.subplots(1, nf, figsize=(width, 5.0), squeeze=False)
        x = run.block_centres()
        for col, f in enumerate(fields):
            a = ax[0][col]
            values = [m[f] for _, m in series if f in m]
            for n, (label, maps) in enumerate(series):
                if f in maps:
                    a.plot(x, maps[f][0, 0], label=label, color=colours[n], marker=".",
                           markersize=3)
            if spans_decades(f, values):
                a.set_yscale("log", nonpositive="mask")
                a.set_title(f"{_kind(f).label} (log scale, zeros not drawn)")
            else:
                a.set_title(_kind(f).label)
            a.set_xlabel("distance from the first block face (ft)")
            a.set_ylabel(_axis_label(f))
            a.grid(alpha=0.3)
        handles, labels = ax[0][0].get_legend_handles_labels()
        fig.legend(handles, labels, loc="center right", title="time")
        _suptitle(fig, run, title)
        fig.tight_layout(rect=(0, 0, 1 - legend_width / width, 1))
        return fig

    nt = len(series)
    fig, ax = plt.subplots(nt, nf, figsize=(5.2 * nf, 1.9 * nt + 1.6), squeeze=False,
                           layout="constrained")
    edges = run.block_edges()
    depths = run.layer_depths()
    nx = run.shape[0]
    polys = [[(edges[i], depths[k, i]), (edges[i + 1], depths[k, i]),
              (edges[i + 1], depths[k + 1, i]), (edges[i], depths[k + 1, i])]
             for k in range(nz) for i in range(nx)]
    for col, f in enumerate(fields):
        values = np.concatenate([m[f][:, 0, :].ravel() for _, m in series if f in m]
                                or [np.zeros(1)])
        finite = values[np.isfinite(values)]
        lo, hi = (finite.min(), finite.max()) if finite.size else (0.0, 1.0)
        if spans_decades(f, values):
            positive = finite[finite > 0]
            norm = LogNorm(vmin=positive.min(), vmax=positive.max())
        else:
            norm = Normalize(vmin=lo, vmax=hi if hi > lo else lo + 1)
        log = isinstance(norm, LogNorm)
        # On a log scale a block without any (zero) is drawn grey, below the scale; a value
        # the run printed as asterisks stays blank.
        cmap = plt.get_cmap("viridis").with_extremes(under="lightgrey")
        mesh = None
        lowest = None  # the lowest map drawn in the column carries the distance axis's label
        for row, (label, maps) in enumerate(series):
            a = ax[row][col]
            if f not in maps:
                a.axis("off")
                continue
            lowest = a
            cells = maps[f][:, 0, :].ravel().copy()
            if log:
                cells[cells <= 0] = norm.vmin / 10
            mesh = PolyCollection(polys, array=np.ma.masked_invalid(cells), cmap=cmap,
                                  norm=norm, edgecolors="face")
            a.add_collection(mesh)
            a.set_xlim(edges[0], edges[-1])
            a.set_ylim(depths.max(), depths.min())
            a.set_title(f"{_kind(f).label}, {label}", fontsize=10)
            a.set_ylabel("depth (ft)")
        if lowest is not None:
            lowest.set_xlabel("distance from the first block face (ft)")
        if mesh is not None:
            fig.colorbar(mesh, ax=[ax[r][col] for r in range(nt)],
                         label=_axis_label(f) + (", log scale, grey: zero" if log else ""),
                         extend="min" if log else "neither",
                         shrink=min(1.0, 4.0 / nt) if nt > 4 else 1.0)
    _suptitle(fig, run, title + " (layer heights in proportion to DZ)")
    return fig


def _report_series(run, fields):
    rep = run.reports()
    rows = []
    for r in rep.itertuples(index=False):
        if not any(f in r.ARRAYS for f in fields):
            continue
        # A step report followed by the final report of the same step: one state, the later.
        if rows and (rows[-1][1], rows[-1][2]) == (r[1], r[2]):
            rows[-1] = r
        else:
            rows.append(r)
    out = []
    for r in _select(rows):
        t, step = r[1], int(r[2])
        label = f"initial (day {t:g})" if step == 0 else f"day {t:g} (step {step})"
        out.append((label, {f: run.array(f, int(r[0])) for f in fields if f in r.ARRAYS}))
    return out


def profiles_figure(run):
    series = _report_series(run, FLOW_ARRAYS)
    fields = [f for f in FLOW_ARRAYS if any(f in m for _, m in series)]
    return _profiles(run, fields, series, "Saturations and pressure at the report times")


def microbial_figure(run):
    series = _report_series(run, MICROBIAL_ARRAYS)
    fields = [f for f in MICROBIAL_ARRAYS if any(f in m for _, m in series)]
    return _profiles(run, fields, series,
                     "Nutrient, microbes and porosity reduction at the report times")


def snapshots_figure(run):
    items = _select(list(run.snapshot_times.itertuples(index=False)))
    series = [(r.LABEL, {"SO": run.snapshot(int(r.SNAPSHOT))}) for r in items]
    return _profiles(run, ["SO"], series, "Oil saturation of the snapshot files")


def _has_maps(fields):
    return lambda run: any(any(f in a for f in fields) for a in run.reports()["ARRAYS"])


# Name, builder and whether the run has what the figure shows.
FIGURES = [
    ("production", production_figure, lambda run: not run.summary.empty),
    ("recovery", recovery_figure, lambda run: not run.summary.empty),
    ("pressure_balance", pressure_balance_figure,
     lambda run: not (run.summary.empty and run.blocks.empty)),
    ("profiles", profiles_figure, _has_maps(FLOW_ARRAYS)),
    ("snapshots", snapshots_figure, lambda run: not run.snapshots.empty),
    ("microbial", microbial_figure, _has_maps(MICROBIAL_ARRAYS)),
]


def make_figures(run):
    """(name, Matplotlib figure) of every figure the run has data for; the caller closes
    each figure."""
    for name, build, wanted in FIGURES:
        if wanted(run):
            yield name, build(run)


def save_figure(fig, target):
    """Saves `fig` as PNG to a path or file object, closes it; returns (width, height)."""
    fig.savefig(target, dpi=DPI, format="png")
    w, h = fig.get_size_inches()
    plt.close(fig)
    # The renderer truncates the figure's size in pixels (a figure of many layers may be
    # 729.9999 pixels high and is drawn 729 high).
    return int(w * DPI), int(h * DPI)


def write_plots(run, out_dir):
    """Writes the figures into `out_dir`; returns [(path, (width, height))]."""
    os.makedirs(out_dir, exist_ok=True)
    out = []
    for name, fig in make_figures(run):
        path = os.path.join(out_dir, f"{name}.png")
        out.append((path, save_figure(fig, path)))
    return out
