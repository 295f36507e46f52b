"""PNG figures of a run: production, recovery, pressure and balances, and profiles (maps for
two-layer grids) of the report's arrays and of the snapshots."""

import math
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from .records import nan_if_missing  # noqa: E402
from .run import MAP_BY_NAME, SUMMARY_COLUMNS  # noqa: E402

DPI = 100
# Profiles show every report time up to this many curves; beyond it, this many report times
# evenly spread from the first to the last.
MAX_CURVES = 12


def _col(rows, columns, name):
    i = columns.index(name)
    return [nan_if_missing(r[i]) for r in rows]


def _save(fig, path):
    fig.savefig(path, dpi=DPI)
    w, h = fig.get_size_inches()
    plt.close(fig)
    return path, (int(round(w * DPI)), int(round(h * DPI)))


def _ratio(num, den, scale=1.0):
    return [scale * a / b if b and not math.isnan(b) and b != 0 else math.nan
            for a, b in zip(num, den)]


def production_figure(run, path):
    rows, c = run.summary, SUMMARY_COLUMNS
    t = _col(rows, c, "TIME (DAY)")
    qo, qw, qg = (_col(rows, c, n) for n in ("OIL RATE (B/D)", "WATER RATE (B/D)",
                                               "GAS RATE (MCF/D)"))
    co, cw, cg = (_col(rows, c, n) for n in ("CUM OIL (BBL)", "CUM WATER (BBL)", "CUM GAS (MCF)"))
    fig, ax = plt.subplots(2, 3, figsize=(14, 8))
    ax[0][0].plot(t, qo, label="oil", color="tab:green")
    ax[0][0].plot(t, qw, label="water", color="tab:blue")
    ax[0][0].set_ylabel("rate (STB/D)")
    ax[0][0].set_title("oil and water rates")
    ax[0][1].plot(t, qg, color="tab:red", label="gas")
    ax[0][1].set_ylabel("gas rate (MSCF/D)")
    ax[0][1].set_title("gas rate")
    ax[0][2].plot(t, _ratio(qw, [a + b for a, b in zip(qo, qw)]), color="tab:purple",
                  label="water cut")
    ax[0][2].set_ylabel("water cut (fraction of liquid)")
    ax[0][2].set_title("water cut")
    ax[1][0].plot(t, co, label="oil", color="tab:green")
    ax[1][0].plot(t, cw, label="water", color="tab:blue")
    ax[1][0].set_ylabel("cumulative (STB)")
    ax[1][0].set_title("cumulative oil and water")
    ax[1][1].plot(t, cg, color="tab:red", label="gas")
    ax[1][1].set_ylabel("cumulative gas (MSCF)")
    ax[1][1].set_title("cumulative gas")
    ax[1][2].plot(t, _ratio(qg, qo, 1000.0), color="tab:orange", label="GOR")
    ax[1][2].set_ylabel("producing GOR (SCF/STB)")
    ax[1][2].set_title("gas-oil ratio")
    for a in ax.flat:
        a.set_xlabel("time (days)")
        a.legend(loc="best", fontsize=8)
        a.grid(alpha=0.3)
    fig.suptitle(run.deck["title"], fontsize=10)
    fig.tight_layout()
    return _save(fig, path)


def recovery_figure(run, path):
    rows, c = run.summary, SUMMARY_COLUMNS
    pv = _col(rows, c, "WATER INJ (PV)")
    rec = _col(rows, c, "OIL REC (OOIP)")
    fig, ax = plt.subplots(figsize=(8, 5))
    ax.plot(pv, rec, marker=".", color="tab:green", label="oil recovery")
    ax.set_xlabel("water injected (pore volumes)")
    ax.set_ylabel("oil recovery (fraction of initial oil in place)")
    ax.set_title(run.deck["title"], fontsize=9)
    ax.grid(alpha=0.3)
    ax.legend(loc="best")
    fig.tight_layout()
    return _save(fig, path)


def pressure_balance_figure(run, path):
    blocks = [e for e in run.report.entries if e.values is not None]
    t = [e.time for e in blocks]
    fig, ax = plt.subplots(1, 2, figsize=(12, 4.5))
    ax[0].plot(t, [nan_if_missing(e.values[3]) for e in blocks], color="black",
               label="average pressure")
    ax[0].set_ylabel("average reservoir pressure (psia)")
    ax[0].set_title("average pressure")
    for n, (label, color) in enumerate((("oil", "tab:green"), ("gas", "tab:red"),
                                        ("water", "tab:blue"))):
        ax[1].plot(t, [nan_if_missing(e.values[21 + n]) for e in blocks], color=color,
                   marker=".", label=f"{label} balance")
    ax[1].set_ylabel("material balance error (%)")
    ax[1].set_title("material balances")
    for a in ax:
        a.set_xlabel("time (days)")
        a.grid(alpha=0.3)
        a.legend(loc="best", fontsize=8)
    fig.tight_layout()
    return _save(fig, path)


def _select(items):
    if len(items) <= MAX_CURVES:
        return list(items)
    picks = sorted({round(n * (len(items) - 1) / (MAX_CURVES - 1)) for n in range(MAX_CURVES)})
    return [items[p] for p in picks]


def _layers_figure(run, fields, series, path, title):
    """`series`: [(label, {field: [k][j][i]})]. One layer: a profile panel per field with a
    curve per label; two layers: a two-row map per label and field."""
    nz = run.shape[2]
    x = run.block_centres()
    nf = len(fields)
    if nz == 1:
        fig, ax = plt.subplots(1, nf, figsize=(5 * nf, 4.5), squeeze=False)
        cmap = plt.get_cmap("viridis")
        for col, f in enumerate(fields):
            a = ax[0][col]
            for n, (label, maps) in enumerate(series):
                if f in maps:
                    a.plot(x, [nan_if_missing(v) for v in maps[f][0][0]], label=label,
                           color=cmap(n / max(1, len(series) - 1)))
            kind = MAP_BY_NAME[f]
            a.set_xlabel("distance along the grid, block centres (ft)")
            a.set_ylabel(f"{kind.label} ({kind.unit})")
            a.set_title(kind.label)
            a.grid(alpha=0.3)
            a.legend(loc="best", fontsize=7)
    else:
        nt = len(series)
        fig, ax = plt.subplots(nt, nf, figsize=(5 * nf, 1.3 * nt + 1.2), squeeze=False)
        edges = [0.0]
        for d in run.deck["grid"]["DX"][0][0]:
            edges.append(edges[-1] + d)
        for col, f in enumerate(fields):
            kind = MAP_BY_NAME[f]
            values = [nan_if_missing(v) for _, m in series if f in m
                      for layer in m[f] for v in layer[0]]
            finite = [v for v in values if not math.isnan(v)] or [0.0]
            lo, hi = min(finite), max(finite)
            for row, (label, maps) in enumerate(series):
                a = ax[row][col]
                if f not in maps:
                    a.axis("off")
                    continue
                grid = [[nan_if_missing(v) for v in layer[0]] for layer in maps[f]]
                mesh = a.pcolormesh(edges, list(range(1, nz + 2)), grid, vmin=lo,
                                    vmax=hi if hi > lo else lo + 1, cmap="viridis")
                a.set_ylim(nz + 1, 1)
                a.set_yticks([1.5 + k for k in range(nz)], [f"K={k + 1}" for k in range(nz)])
                a.set_title(f"{kind.label}, {label}", fontsize=8)
                if row == nt - 1:
                    a.set_xlabel("distance (ft)")
                fig.colorbar(mesh, ax=a, label=kind.unit)
    fig.suptitle(title, fontsize=10)
    fig.tight_layout()
    return _save(fig, path)


def _report_series(run, fields):
    entries = [e for e in run.report.entries if any(f in e.maps for f in fields)]
    return [(f"{e.time:g} days (step {e.step})", e.maps) for e in _select(entries)]


def write_plots(run, out_dir):
    """Writes the figures into `out_dir`; returns [(path, (width, height))]."""
    os.makedirs(out_dir, exist_ok=True)
    j = lambda name: os.path.join(out_dir, name)  # noqa: E731
    out = []
    if run.summary:
        out.append(production_figure(run, j("production.png")))
        out.append(recovery_figure(run, j("recovery.png")))
    if any(e.values is not None for e in run.report.entries):
        out.append(pressure_balance_figure(run, j("pressure_balance.png")))
    flow = ["SO", "SW", "SG", "P"]
    series = _report_series(run, flow)
    if series:
        out.append(_layers_figure(run, [f for f in flow if any(f in m for _, m in series)],
                                  series, j("profiles.png"),
                                  "saturations and pressure at the report times"))
    if run.snapshots:
        snap = run.deck["snapshots"]
        items = _select(run.snapshots)
        series = [(f"{name} (>= {number * snap['interval']:g} days)", {"SO": layers})
                  for number, name, layers in items]
        out.append(_layers_figure(run, ["SO"], series, j("snapshots.png"),
                                  "oil saturation of the snapshot files"))
    micro = ["CNUT", "CMIC", "PHIRED"]
    series = _report_series(run, micro)
    if series:
        out.append(_layers_figure(run, micro, series, j("microbial.png"),
                                  "nutrient, microbes and porosity reduction at the report times"))
    return out
