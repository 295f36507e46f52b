"""Study figures: each outcome against the parameters, names and units on every axis."""

import math
import os

from .outcomes import outcome_label, outcome_names, parameter_label, parameter_unit


def figures(study, header, rows):
    """One PNG per outcome: a tornado chart for a one-at-a-time design, the outcome against
    each parameter with a line per level of the others for a grid, scatter plots otherwise.
    Returns the paths written."""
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
        fig = FIGURES.get(study.kind, _scatter_figure)(plt, study, at, ok, name)
        if fig is None:
            continue
        path = os.path.join(out_dir, f"{name}.png")
        fig.savefig(path, dpi=100)
        plt.close(fig)
        paths.append(path)
    return paths


def _tornado_figure(plt, study, at, ok, name):
    """Tornado chart of a one-at-a-time design: per parameter, the outcome at its lowest and its
    highest value as bars from the base case, the widest swing on top."""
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
        (x_lo, y_lo), (x_hi, y_hi) = pts[0], pts[-1]
        bars.append((abs(y_hi - y_lo), p, x_lo, y_lo, x_hi, y_hi))
    bars.sort(key=lambda b: b[0])  # barh draws from the bottom: the widest swing last, on top
    fig, ax = plt.subplots(figsize=(7.5, 1.4 + 0.6 * len(bars)))
    for n, (_, p, x_lo, y_lo, x_hi, y_hi) in enumerate(bars):
        unit = parameter_unit(p).strip("-")
        # The lowest value's bar in the upper half of the row, the highest's in the lower, so
        # that two bars on one side of the base case stay apart.
        for x, y, row, colour, what in ((x_lo, y_lo, n + 0.2, "tab:blue", "lowest"),
                                        (x_hi, y_hi, n - 0.2, "tab:orange", "highest")):
            ax.barh(row, y - y0, left=y0, height=0.4, color=colour, alpha=0.8,
                    label=f"parameter at its {what} value" if n == 0 else None)
            ax.annotate(f" {x:g} {unit} ".rstrip() + " ", (y, row), fontsize=8, va="center",
                        ha="left" if y >= y0 else "right")
    ax.axvline(y0, color="k", lw=1, label=f"base case ({y0:.4g})")
    ax.margins(x=0.15)
    ax.set_yticks(range(len(bars)), [parameter_label(b[1]) for b in bars])
    ax.set_xlabel(outcome_label(name))
    ax.set_title(f"Sensitivity of the {outcome_label(name).split(' (')[0]}, one parameter at "
                 "a time")
    ax.legend(fontsize=8, loc="best")
    fig.tight_layout()
    return fig


def _grid_figure(plt, study, at, ok, name):
    """A grid design: the outcome against each parameter, one line and colour per level of the
    other parameters."""
    ps = study.parameters
    fig, axes = plt.subplots(1, len(ps), figsize=(4.2 * len(ps) + 0.8, 3.8), squeeze=False)
    for ax, p in zip(axes[0], ps):
        others = [q for q in ps if q is not p]
        groups = {}
        for r in ok:
            groups.setdefault(tuple(r[at[q.name]] for q in others), []).append(r)
        for level, rs in sorted(groups.items()):
            rs.sort(key=lambda r: r[at[p.name]])
            text = ", ".join(f"{q.name} = {v:g}" for q, v in zip(others, level))
            ax.plot([r[at[p.name]] for r in rs], [r[at[name]] for r in rs], "o-", ms=4,
                    label=text or None)
        _x_axis(ax, p)
        if others:
            ax.legend(fontsize=7)
    axes[0][0].set_ylabel(outcome_label(name))
    fig.suptitle(f"{outcome_label(name)} against each parameter (grid)")
    fig.tight_layout()
    return fig


def _scatter_figure(plt, study, at, ok, name):
    ps = study.parameters
    fig, axes = plt.subplots(1, len(ps), figsize=(3.6 * len(ps) + 0.8, 3.4), squeeze=False)
    for ax, p in zip(axes[0], ps):
        ax.scatter([r[at[p.name]] for r in ok], [r[at[name]] for r in ok], s=14,
                   label=f"{len(ok)} cases")
        _x_axis(ax, p)
        ax.legend(fontsize=7)
    axes[0][0].set_ylabel(outcome_label(name))
    fig.suptitle(f"{outcome_label(name)} against each parameter ({study.kind})")
    fig.tight_layout()
    return fig


def _x_axis(ax, p):
    if p.scale == "log":
        ax.set_xscale("log")
    ax.set_xlabel(parameter_label(p))


FIGURES = {"one-at-a-time": _tornado_figure, "grid": _grid_figure}
