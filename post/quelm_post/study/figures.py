"""Study figures: sensitivity of each outcome to the parameters."""

import math
import os

from .outcomes import outcome_names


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
